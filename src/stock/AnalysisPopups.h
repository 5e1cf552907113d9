#pragma once

#include "db/Dataset.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QTableView;

namespace stock {

// The small windows that follow the current book of the book analysis. They stay on top of the
// other windows and free themselves when closed.
class AnalysisPopup : public QWidget {
    Q_OBJECT
public:
    db::Dataset TQ_List;
    QTableView* DBGrid1 = nullptr;

protected:
    AnalysisPopup(QWidget* owner, const QString& objectName, const QString& caption);
    void keyPressEvent(QKeyEvent* event) override;
};

// "分店库存": the book's stock in every store and warehouse.
class TFM_StoreLib : public AnalysisPopup {
    Q_OBJECT
public:
    explicit TFM_StoreLib(QWidget* owner);
    void ShowBook(int bookId);
};

// "进货/进货退货史": the book's lines of one kind in the current store since a moment, newest
// first, with the partner's name; purchase returns in red.
class TFM_AlyInHist : public AnalysisPopup {
    Q_OBJECT
public:
    explicit TFM_AlyInHist(QWidget* owner);
    // kind is the line kind letter; since invalid lists every line.
    void ShowBook(int bookId, const QString& kind, const QDateTime& since);
};

// The line kinds of 进销史类型, in list order, with their letters.
QStringList HistoryKindNames();
QString HistoryKindLetter(const QString& name);
// Days back of 进销史时段: 一个月 30, 三个月 90, 半年 180, 一年 365, 全部 0, else the text as a
// whole number of days; nullopt when it is none.
std::optional<int> HistoryPeriodDays(const QString& text);

} // namespace stock
