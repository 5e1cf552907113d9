#pragma once

#include "core/BookLookup.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

namespace masterdata {

// The pick list "请选择书目": the candidate books of a lookup; every pick goes at once to the
// window that asked for the book. Writes nothing but its two default buttons' settings.
class TBookSelForm : public QDialog {
    Q_OBJECT
public:
    // Books is the open candidate query; IFM_Parent receives every pick. Characters typed while the
    // list is open (the next code scanned) go on into typingGoesTo, the box the code was typed in.
    TBookSelForm(core::IBookReceiver& IFM_Parent, db::Dataset& Books, QWidget* parent = nullptr,
                 QWidget* typingGoesTo = nullptr);
    ~TBookSelForm() override;

    core::IBookReceiver& IFM_Parent;
    db::Dataset& TQ_SelBookTemp;
    QString Is_FieldName; // the current order by list

    QTableView* DBGrid1 = nullptr;
    QCheckBox* cbx_libNo = nullptr;
    QComboBox* cbx_Lib = nullptr;
    QCheckBox* cbx_OrderBy = nullptr;
    QCheckBox* cbx_MutiOrder = nullptr;
    QPushButton* Btn_Quit = nullptr;
    QPushButton* Btn_SelAll = nullptr;
    QPushButton* Btn_SetDef = nullptr;
    QPushButton* Btn_PosSet = nullptr;

    // Hands the current row over; true when the list should close after it.
    bool DBGrid1DblClick();
    void Btn_SelAllClick();
    void Btn_SetDefClick();
    void Btn_PosSetClick();
    // Sorting by a column title (the field name of the column).
    void SortByField(const QString& FieldName);
    void ApplyLibFilter();
    void cbx_LibChange();

    // The rows shown: all candidates, or those of the chosen warehouse while "仓库" is ticked.
    std::vector<int> VisibleRows() const;

    // Whether the list was closed by the Enter of a code typed into typingGoesTo while it was open.
    // One code is one line: the opener hands that Enter on to the box once the list is gone, so the
    // code is looked up as the next line.
    bool EndedByAScan() const { return endedByScan_; }

    static int Gi_BookSelLibNo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handOverRow(int row);
    void showRows();
    // A code typed into typingGoesTo since the list opened (its text is no longer what it was).
    bool codeTypedMeanwhile() const;

    db::DatasetModel* model_ = nullptr;
    QPointer<QWidget> typingGoesTo_;
    QString typedBefore_;      // typingGoesTo's text when the list opened
    bool handedOver_ = false;  // a row went to the receiver
    bool endedByScan_ = false; // see EndedByAScan
};

} // namespace masterdata
