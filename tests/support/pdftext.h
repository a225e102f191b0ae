// The text a PDF shows, page by page, as an office program writes its PDFs: every string of a
// text operator decoded through its font's ToUnicode map, in the order it is drawn, and whether
// it is drawn under a clipping path. Enough to tell what a rendered page holds (a line cut off by
// a row too low is not drawn at all; a frame's text too tall for it is drawn clipped), not a
// reader of every PDF.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct PdfPageText {
    QStringList runs;         // one per text operator (Tj, TJ, ', ")
    QList<double> baselines;  // the height each run stands at (points up from the page's foot)
    // The runs drawn inside a clipping path the page set (W or W*) and had not yet restored: an
    // office program clips a frame's text only where the text runs past its frame.
    QStringList clippedRuns;

    // The runs one after the other.
    QString joined() const { return runs.join(QString()); }
    // Whether some run starts with text (a line drawn whole rather than a character a line).
    bool hasRunStartingWith(const QString &text) const;
    // Whether text stands whole on one line: the runs drawn at one height, in the order drawn,
    // hold it (an office program draws a line of mixed Chinese and Latin text as several runs).
    bool hasLineHolding(const QString &text) const;
    // The lines of the page from its top: the runs drawn at one height, in the order drawn.
    QStringList lines() const;
};

// The pages in their order; empty (and *error) when the PDF is not of the form expected.
QList<PdfPageText> pdfPageTexts(const QByteArray &pdf, QString *error = nullptr);
