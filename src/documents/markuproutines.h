// Small routines the markup writers share: the paper attributes of a document root, the shrink
// mark that keeps a long text inside its column, one grid written as one markup chapter, and
// the one-chapter document made from a grid.
#pragma once
#include "documents/markupwriter.h"

#include <functional>

class GridModel;
class DocBridge;
struct AppContext;

// Root attributes of a paper code: "A4", "B5" and "16K" give pT and pM; every code gives pH with
// the meet name (the record sheets' "K6" gives only pH).
MarkupAttrs PaperAttr(const QString &paperCode, const QString &meetName);
// The width of the text between the margins PaperAttr gives an upright page of the paper, in
// cm (A4 16.5); 0 for a code without a paper.
double paperTextWidthCm(const QString &paperCode);

// Display width of a text in half-width units: code-page-936 bytes (a Chinese character 2) plus
// half a unit at each change between single-byte and double-byte characters.
double markupTextWidth(const QString &text);
// The shrink percentage that fits the text (with extra units) into width; 0 when it fits.
int fitTextPercent(const QString &text, int width, int extra = 0);
// The text as a cell, shrunk when it is too wide.
MarkupCell FitTextWidth(const QString &text, int width, int extra = 0);

// What a cell of the converted document holds on one line: the converter keeps this much room
// at each side of a table cell, and the documents' Latin face (Times New Roman) sets a digit
// half an em wide.
constexpr double MarkupCellMarginCm = 0.1;
// The type size of the documents' body text (the default template's), in points.
constexpr double kMarkupBodyPoints = 10.5;
// The width of one half-width unit (half an em, the unit of FitTextWidth) in cm at the size.
double markupUnitWidth(double points);
// The width in cm, rounded up to 0.05, that a column needs for a line of text at the type size
// (points) to stand whole on one line of its cell (blanks and punctuation of the Latin face as
// the third of an em they take at most).
double markupLineWidth(const QString &line, double points);
// The same for a line of so many digits: a bib number.
double markupDigitsWidth(int digits, double points);
// Makes widths[column] wide enough for a line of so many digits at the type size, taking what
// it gains from widths[donor] so that the line keeps its width; the cm taken (0 when the column
// was wide enough, or an index is outside the widths).
double widenForDigits(QList<double> &widths, int column, int donor, int digits, double points);
// Makes each column at least as wide as its need (cm) where the others can spare it: a column
// narrower than its need takes the difference from the columns with the most room beyond their
// own needs, so that the line keeps its width; what no column can spare stays short. Widths keep
// the hundredths a cw element writes.
void fitWidthsToNeeds(QList<double> &widths, const QList<double> &needs);

// The width in cm that GridToTable gives a grid column of so many twips (a screen's twips are
// narrower on paper: 640 of them a cm), and the least twips whose column is cm wide on paper.
double gridColumnCm(int twips);
int gridColumnTwips(double cm);

// Writes the visible part of the grid as one chapter: a header row from headRow, the widths and
// alignments, and every visible row below the fixed rows, its fixed columns merged downwards
// while they repeat (a row whose cells are all set smaller than the body keeps that size). With
// skipEmpty, columns without any text below the fixed rows are left out.
void GridToTable(const QString &title, const GridModel &grid, MarkupWriter &out, int headRow, bool skipEmpty);

// One markup document converted to target: the target readied (PrepDocFile), the document
// written by write (which returns false, and why, to give it up), converted with the default
// template (or templ) under the kind's name; action 1 opens the result. False when the target
// could not be readied or the conversion failed (the bridge has told why), or when the markup
// could not be written (why in error).
bool MakeMarkupDocument(AppContext &ctx, DocBridge &bridge, const QString &kind, const QString &target, int action,
                        const std::function<bool(MarkupWriter &out, QString *error)> &write, QString *error = nullptr,
                        const QString &templ = QString());

// The grid as a one-chapter A4 document converted to target; action 1 opens it; landscape turns
// the paper across (pO '0' on the root). False when the target could not be readied, the markup
// could not be written or the conversion failed.
bool MakeJxtjDocx(AppContext &ctx, DocBridge &bridge, const QString &title, const QString &target,
                  const GridModel &grid, int headRow, bool skipEmpty, int action, bool landscape = false);
