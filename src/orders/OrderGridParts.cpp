/*
 * Formats numbers for order grids and sizes their columns. DecimalFormatter wraps DecimalText for
 * use as a dataset's display formatter. SetOrderColumnWidths takes the larger of a fixed minimum
 * and the width fitted to a sample text from OrderColumnSamples, so an empty grid gets usable
 * columns too.
 */
#include "orders/OrderGridParts.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "ui/GridLayouts.h"

#include <QHash>
#include <QLocale>
#include <QTableView>
#include <algorithm>

namespace orders {

QString DecimalText(const QVariant& v, int minDecimals, int maxDecimals) {
    if (v.isNull())
        return {};
    QString s = QLocale::c().toString(v.toDouble(), 'f', maxDecimals);
    // Drops padding zeros until minDecimals remain or another digit ends the text: with 2 and 6,
    // 0.7 goes from "0.700000" to "0.70", while 0.785 stops at "0.785".
    while (s.contains(u'.') && s.size() - s.indexOf(u'.') - 1 > minDecimals && s.endsWith(u'0'))
        s.chop(1);
    return s;
}

db::Dataset::DisplayFormatter DecimalFormatter(int minDecimals, int maxDecimals) {
    // The limits are captured by value because the formatter outlives this call.
    return [minDecimals, maxDecimals](const QVariant& v) { return DecimalText(v, minDecimals, maxDecimals); };
}

void SetOrderColumnWidths(QTableView* grid, const db::DatasetModel* model) {
    static const QHash<QString, int> widths{
        {QStringLiteral("BOOK_NAME"), 170},  {QStringLiteral("NAME"), 120},
        {QStringLiteral("CLASS_NAME"), 120}, {QStringLiteral("PUBLISH"), 110},
        {QStringLiteral("ISBN"), 120},       {QStringLiteral("SEQ_NO"), 45},
        {QStringLiteral("PRICE"), 65},       {QStringLiteral("BOOK_NUM"), 55},
        {QStringLiteral("DISCOUNT"), 60},    {QStringLiteral("MONEY_M"), 75},
        {QStringLiteral("MONEY_S"), 75},     {QStringLiteral("STS"), 60},
        {QStringLiteral("STS_TIME"), 125},   {QStringLiteral("ORDER_NO"), 120},
        {QStringLiteral("AUTHOR"), 80},      {QStringLiteral("PACK"), 60},
        {QStringLiteral("BOOK_ID"), 70}};
    for (int column = 0; column < model->columnCount(); ++column) {
        const int field = model->fieldOfColumn(column);
        // Widths are keyed in upper case and samples in lower case, so the name is converted for
        // each lookup. A column without a field gets an empty name, which is not in the table, and
        // is left alone.
        const QString name = field >= 0 ? model->dataset()->fieldName(field).toUpper() : QString();
        if (widths.contains(name))
            grid->setColumnWidth(
                column,
                std::max(widths.value(name),
                         ui::FittedColumnWidth(grid, column, OrderColumnSamples().value(name.toLower()))));
    }
}

const QHash<QString, QString>& OrderColumnSamples() {
    // A grid of a new order opens empty: the widest text its columns usually hold.
    static const QHash<QString, QString> samples{
        {QStringLiteral("isbn"), QStringLiteral("978-7-5366-0001-1")},
        {QStringLiteral("publish"), QStringLiteral("中国少年儿童出版社")},
        {QStringLiteral("book_name"), QStringLiteral("十万个为什么（少年版）")},
        {QStringLiteral("self_no"), QStringLiteral("20000000001")},
        {QStringLiteral("price"), QStringLiteral("9999.99")},
        {QStringLiteral("money_m"), QStringLiteral("99999.99")},
        {QStringLiteral("money_s"), QStringLiteral("99999.99")}};
    return samples;
}

} // namespace orders
