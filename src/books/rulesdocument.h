// The first draft of the meet's competition rules (竞赛规程), written from what the meet is set
// up with, for the organisers to finish by hand: dates and venue, each group's events, the entry
// limits, the rules with the round systems, placing, points and bonuses, the entry deadline,
// notes and the signature. Every paragraph carries one of the rules template's styles
// (gcgName, 标题1, gcTitle, gcPreface, gcSign).
//
// The groups are listed in each section the same way: a main group and the sub-groups that
// follow it form one numbered item ("/$1．甲组：$/…"), the sub-groups' paragraphs unnumbered;
// a paragraph ends with "；" while its item goes on and with "。" at the item's end.
#pragma once
#include "documents/markupwriter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class DocBridge;
struct AppContext;

// One paragraph of the document: its style and its marked text.
struct RulesParagraph {
    QString style;
    MarkText text;
};

// Catalogue events still holding the round system of older versions ("-1" or "0") take the one
// of a catalogue event of the same number and kind that has a real one, or "决赛"; stored in
// one batch. False (nothing changed) with the reason when the catalogue could not be read or
// written.
bool FillOldRoundSystems(DataAccess &da, QString *error = nullptr);

// The document's paragraphs for the meet named meetName, signed on today. The old round
// systems are filled first (FillOldRoundSystems). nullopt (with the reason) when the meet
// could not be read.
std::optional<QList<RulesParagraph>> BuildRulesParagraphs(DataAccess &da, const QString &meetName, const QDate &today,
                                                          QString *error = nullptr);

// The whole document: the A4 root with the meet name as page header, then the paragraphs.
void WriteRulesDocument(MarkupWriter &out, const QString &meetName, const QList<RulesParagraph> &paragraphs);

// Where the document goes: 秩序册/<meet name>-竞赛规程.DOCX in the program folder, the meet
// name made one safe file name.
QString rulesDocTarget(const AppContext &ctx);

// MakeRulesDoc: the document written for the open meet, converted and opened. False when the
// target could not be readied or the conversion failed (the bridge has said why), or when the
// meet could not be read or the markup written (*error says why).
bool MakeRulesDocument(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QDate &today, QString *error = nullptr);
