// The certificate designer's "效果预览": the design shown is stored, then written as one
// certificate whose texts keep their placeholders, converted into a Word document in the export
// folder and opened, so the operator sees where every text lands on the certificate paper.
#pragma once
#include "documents/awarddesign.h"

#include <QString>

class DataAccess;
class DocBridge;
struct AppContext;

// "<OutPath>/奖状-效果预览.DOCX".
QString awardPreviewTarget(const AppContext &ctx);

// Saves the design of the kind with the two result formats (SaveAwardDesign), then makes and
// opens the preview. A kind without texts gets "请先设计奖状模板！" and no file; a failed save
// or markup is told in a box; a target held by another program or a failed conversion is told
// by the bridge. True when the document was made.
bool PreviewAwardDesign(AppContext &ctx, DocBridge &bridge, DataAccess &da, AwardKind kind, const AwardDesign &design,
                        bool handTime, bool chineseUnits);
