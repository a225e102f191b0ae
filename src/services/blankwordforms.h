// The blank Word entry forms that teams may fill in as rough copies before they enter online:
// per main group its entry form in export mode (entries/buildsigngrid.h) written as a one-table
// Word document into the export folder's "Word空白报名表".
#pragma once
#include <QString>
#include <functional>

class DataAccess;
class DocBridge;
struct AppContext;

inline const QString BlankWordFormsFolderName = QStringLiteral("Word空白报名表");

// The folder the forms go to: the export folder's "Word空白报名表".
QString blankWordFormsFolder(const AppContext &ctx);
// A group's form in that folder: "<group>报名表（草稿用）.Docx", the group made a plain file name.
QString blankWordFormPath(const AppContext &ctx, const QString &groupName);

struct BlankWordFormsHooks {
    // The window's busy state: a status text while the forms are written, "" when done.
    std::function<void(const QString &text)> busy;
    // Opens the folder for the operator (OpenDocument when empty).
    std::function<bool(const QString &folder)> openFolder;
};

// The creation window's "空白报名表(草稿)" (cmdOutWordTable): empties the folder (files only,
// following no link), writes every main group's form, opens the folder and says where the forms
// are. Any failure stops the export with "OutWordTableErr" (and why, where known); true when
// every form was written.
bool OutWordTable(AppContext &ctx, DocBridge &bridge, DataAccess &da, const BlankWordFormsHooks &hooks = {});
