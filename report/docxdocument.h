#pragma once

#include <QSizeF>
#include <QString>
#include <QVector>

// The document model that WordEngineNew builds and DocxWriter saves: only what the Word report uses.
// Lengths are points unless a name says otherwise.
struct DocxRun {
    enum Kind { Text, LineBreak, PageBreak, Picture };
    Kind kind = Text;
    QString text;     // Text: the characters; Picture: the file path
    QString fontName; // written to ascii, hAnsi and eastAsia
    int fontSize = 0; // points; 0: the document default
    bool bold = false;
    QSizeF pictureSize; // Picture: shown size in points
};

struct DocxParagraph {
    enum Alignment { Left, Center, Justify, Right };
    Alignment alignment = Left;
    QVector<DocxRun> runs;
    bool isEmpty() const { return runs.isEmpty(); }
};

struct DocxCell {
    QVector<DocxParagraph> paragraphs{DocxParagraph()};
    double width = 0;     // preferred width; 0: share of the table width
    int gridSpan = 1;     // columns this cell spans (horizontal merge origin)
    bool spanned = false; // covered by a horizontal merge to its left
    enum VMerge { None, Restart, Continue };
    VMerge vMerge = None;
    bool verticalCenter = false;
    // Format of the texts written into the cell.
    QString fontName;
    int fontSize = 0;
    bool bold = false;
};

struct DocxRow {
    QVector<DocxCell> cells;
    enum HeightRule { Auto, AtLeast, Exact };
    HeightRule heightRule = Auto;
    double height = 0;
};

struct DocxTable {
    QVector<DocxRow> rows;
    QVector<double> columnWidths; // points, one per grid column; 0: share of the table width
    double preferredWidth = 0;    // points; 0: the text width
    QString style;
    int insideLineStyle = 0; // 0 none, otherwise single lines
    int outsideLineStyle = 0;
    double paddingLeft = 5.4, paddingRight = 5.4, paddingTop = 0, paddingBottom = 0; // word processor defaults
    int columnCount() const { return rows.isEmpty() ? 0 : rows.first().cells.size(); }
};

// The body is a sequence of blocks, each a paragraph or a table.
struct DocxBlock {
    bool isTable = false;
    DocxParagraph paragraph;
    DocxTable table;
};

struct DocxDocument {
    double pageWidth = 210 * 72 / 25.4; // A4, points
    double pageHeight = 297 * 72 / 25.4;
    bool landscape = false;
    double marginLeft = 90, marginTop = 72, marginRight = 90, marginBottom = 72; // points
    QVector<DocxBlock> body{DocxBlock()};
};
