#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace masterdata {

// The entry dialog of a warehouse or a store, by the kind of the list window that opens it
// ("LIB_INFO" or "STORE"). A new warehouse goes into the current store; a changed one stays in
// the store it belongs to.
class TAddStoreForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddStoreForm(const QString& type, QWidget* parent = nullptr);
    ~TAddStoreForm() override;

    QLineEdit* Et_LibNo = nullptr;
    QLineEdit* Et_LibName = nullptr;
    QLineEdit* Et_Remark = nullptr;
    QLabel* Lb_LibNo = nullptr;
    QLabel* Lb_LibName = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* CancelBtn = nullptr;

    QString Is_Type;        // "LIB_INFO" or "STORE"
    int Op_LibNo = -1;      // -1: a new warehouse; else the number of the warehouse being changed
    QString Is_LibStoreNo;  // the store of the warehouse being changed
    QString Is_StoreNo_Old; // empty: a new store; else the number of the store being changed

    // What the last successful save wrote, for the list window.
    QString SavedNo;
    QString SavedName;
    QString SavedRemark;

    bool IsStore() const { return Is_Type == QStringLiteral("STORE"); }

    // Validates, writes and closes; after a refusal the dialog stays open.
    void BitBtn1Click();

private:
    void buildControls();
    bool saveStore();
    bool saveLib();
};

} // namespace masterdata
