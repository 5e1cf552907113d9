#pragma once

#include "printing/BandReport.h"
#include "printing/PrintTable.h"

#include <QString>
#include <utility>
#include <vector>

namespace printing {

// One order line as the label window lists it (edits in its grid included).
struct LabelOrderLine {
    QString name; // the partner's name
    QString store_no, order_no;
    int client_id = 0, book_id = 0, seq_no = 0;
    QString isbn, book_name;
    int book_num = 0, pack_num = 0;
    double price = 0;
    QString publish, remark, add_mesg, in_mode, lib_position, author, pub_time;
};

// What "处理" reads from the window's boxes.
struct LabelOptions {
    QString style = QStringLiteral("标准样式"); // 标签样式
    int clientWidth = 18, bookWidth = 13, remarkWidth = 0;
    int defaultPackNum = 50;    // used where a line's books per pack is 0
    bool oddMerge = false;      // 零头拼包
    bool onlyOdd = false;       // 只要尾包
    bool withAddMesg = false;   // 打印其它信息
    bool withRemark = false;    // 备注
    QString title;              // the own store's name
    QString clientName;         // the partner name typed in the window
    bool useClientName = false; // 仅处理选中记录: the typed name instead of the line's
};

// One parcel label: the values the label layouts print.
struct LabelRow {
    QString name, sub_name, sub_name1, self_name, sub_self_name, book_name, sub_book_name;
    int client_id = 0;
    double price = 0;
    int book_num = 0, pack_num = 0, pack_odd = 0;
    QString pack_tot, pack_fmt;
    int seq_no = 0;
    QString publish, isbn, author, pub_time, lib_position, in_mode, add_mesg, sub_add_mesg;
};

struct LineLabels {
    std::vector<LabelRow> rows;
    int odd = 0;      // the books left over a whole number of parcels
    int packSize = 0; // books per pack used
};

// The labels of one line. A line of 0 books gives none. A pack size of 0 or less (the line's
// own, or the default when that is 0) is refused with PrintInputError naming it.
LineLabels LabelsOfLine(const LabelOrderLine& line, const LabelOptions& options);

// A text cut at width characters when it holds at least that many (never inside a character):
// the first part and the trimmed rest.
std::pair<QString, QString> SplitLabelText(const QString& text, int width);

// The eight label styles, in the order of the style list.
const QStringList& LabelStyles();

// --- the label list: one row per label, the columns the label layouts read ---
const QStringList& LabelListFields();
PrintTable NewPackLabelList(); // empty, with the columns
void AppendLabel(PrintTable& list, const LabelRow& row);

// The name character of style "样式4": the character just before the first "-" of the trimmed
// partner name when it lies between "A" and "z"; else empty.
QString LabelNameChar(const QString& clientName);

// One sheet of labels as the window's boxes set it. Lengths in inches.
struct PackLabelLayout {
    QString style = QStringLiteral("标准样式");
    int clientSize = 14, bookSize = 14, selfSize = 14, remarkSize = 13; // points
    double pageLeft = 0.53, pageTop = 0, columnSpace = 0.4;
    QString tel;      // Text_Tel of the styles that have it (address and postcode, or the phone)
    QString tel1;     // Text_Tel1: 页尾备注
    QString nameChar; // Text_NameChar of "样式4"
};

// Lays the sheet of the style out on the report (report "rpt_label", page "Rpt_Label.Page1"):
// A4 paper, two labels across; the region's corner at (pageLeft, pageTop), the columns
// columnSpace apart ("Databand1"); the data texts DT_Name, DT_Sub_Name, DT_SelfName,
// DT_Sub_SelfName, DT_Book_Name, DT_Sub_Book_Name and, where the style prints the remark,
// DT_ADD_MESG and DT_SUB_ADD_MESG, with the sizes of the boxes (DT_Name keeps its own size in
// "样式5"); the texts Text_Tel, Text_Tel1 and Text_NameChar where the style has them.
void BuildPackLabelReport(BandReport& report, const PackLabelLayout& layout);

} // namespace printing
