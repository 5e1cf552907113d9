#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Dataset;
}

namespace printing {

// Print layouts: rows of wq_prn_dict, one per printed column, grouped by name. The standard
// layout of a print type is named by its layout name (PRN_SELL, PRN_ORDERLIST, ...); a style is
// named style name + layout name and has the per-style keys style name + layout name + suffix in
// wq_configure.

inline const QString kStandardStyle = QStringLiteral("标准样式");
constexpr int kLayoutNameMax = 52; // wq_prn_dict.name

// The layout name of a print type: the eight named types map to PRN_*, any other text is its own.
QString LayoutNameOf(const QString& printType);
// SELL, SALE, IN and CHGLIB: orders, whose prints are counted.
bool IsOrderPrintType(const QString& printType);

struct PrnItem {
    QString name;
    int seq_no = 0;
    QString item_name;
    QString field_name;
    int item_len = 0;
    QString item_type;
    QString item_align;
};

// Sets up the layout grid's dataset: the query of one layout (plus the caller's extra condition,
// a fixed fragment of the calling window beginning " and "), in seq_no order, with the update
// statements of the grid (edits of seq_no, caption, width and alignment; an inserted row gives
// all seven columns).
void OpenLayout(db::Dataset& items, const QString& layoutName, const QString& addQuery = QString());
// The visible rows (item_len > 0) of the grid's dataset, in the dataset's order.
std::vector<PrnItem> VisibleItems(const db::Dataset& items);
// "标准样式" followed by the styles of the layout name.
QStringList StyleNames(const QString& layoutName);
bool LayoutExists(const QString& name);

struct StyleSwitches {
    bool landscape = false; // 横向打印
    bool printTitle = true; // 打印题头
    bool noAddress = false; // 不打地址电话
    QString paper;          // 页面大小
    QString length, width;  // 页长, 页宽 for "自定义"
};
// What choosing a style reads: the switches and the paper (the standard style's paper from the
// registry).
StyleSwitches LoadStyleSwitches(const QString& styleName, const QString& layoutName);

enum class StyleSaveResult { Refused, AppliedToShown, UpdatedStyle, Created };
// Saves the grid's rows as a style of layoutName. The style's switches go to wq_configure; its
// rows get the grid's values in one transaction: the shown layout's cached edits are applied when
// the style is the layout shown; an existing other style has its rows updated from the grid; a
// new style gets a copy of every grid row. Refusals (empty or too long name) are told through the
// prompt service.
StyleSaveResult SaveStyle(db::Dataset& items, const QString& shownLayout, const QString& styleName,
                          const QString& layoutName, const StyleSwitches& switches);
// Deletes a style's rows (its keys stay). Refusals are told; true when rows were deleted.
bool DeleteStyle(const QString& styleName, const QString& layoutName);

} // namespace printing
