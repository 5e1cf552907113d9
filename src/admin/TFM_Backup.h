#pragma once

#include "admin/Maintenance.h"
#include "db/Connection.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace admin {

class TFM_Backup;

// 数据备份/恢复: copies the store's data into a second database (wqback_src), writes a backup
// file of the main database through the Firebird service, passes books and distributions to a
// collecting database, and runs the named maintenance routines. The database work is in
// Backup.h and Maintenance.h; the window reads its inputs, asks and reports.
class TFM_Backup : public QWidget {
    Q_OBJECT
public:
    explicit TFM_Backup(QWidget* parent = nullptr);
    ~TFM_Backup() override;

    // The second database.
    db::Connection wqback_src{QStringLiteral("wqback_src")};

    // --- the second database's inputs
    QComboBox* CBX_DatabaseType = nullptr;
    QLineEdit* Et_ServerIP = nullptr;
    QLineEdit* Et_ServerPort = nullptr;
    QLineEdit* Et_DatabaseName = nullptr;
    QLineEdit* Et_SetupPath = nullptr;
    QLineEdit* Et_UserName = nullptr;
    QLineEdit* Et_UserPass = nullptr;

    // --- the table groups and options of the backup
    QCheckBox* cbx_BookInfo = nullptr;
    QCheckBox* cbx_Libup = nullptr;
    QCheckBox* cbx_LibupHistory = nullptr;
    QCheckBox* cbx_client = nullptr;
    QCheckBox* cbx_Loading = nullptr;
    QCheckBox* cbx_Order = nullptr;
    QCheckBox* cbx_pay = nullptr;
    QCheckBox* cbx_PayOther = nullptr;
    QCheckBox* cbx_operator = nullptr;
    QCheckBox* cbx_dict = nullptr;
    QCheckBox* cbx_system = nullptr;
    QCheckBox* cbx_DestEmpty = nullptr;
    QCheckBox* cbx_AllStore = nullptr;

    // --- maintenance
    QComboBox* cbb_ProcessData = nullptr;
    QLabel* Lbl_ClassType = nullptr;
    QComboBox* cb_ClassType = nullptr;
    QLabel* Lbl_OtherMesg = nullptr;
    QLineEdit* Et_QryStr2 = nullptr;
    QLineEdit* Et_CheckLibNo = nullptr;
    QCheckBox* cbx_LibBegIs0 = nullptr;
    QCheckBox* cbx_IsCalFstLib = nullptr;
    QCheckBox* cbx_UseOrderConvert = nullptr;
    QCheckBox* cbx_LoadCheckNum = nullptr;

    // --- buttons and status
    QPushButton* Btn_Connect = nullptr;
    QPushButton* Btn_Bakup = nullptr;
    QPushButton* Btn_Interbase = nullptr;
    QPushButton* Btn_TempBack = nullptr;
    QPushButton* Btn_Default = nullptr;
    QPushButton* Btn_Spec = nullptr;
    QPushButton* Button3 = nullptr; // &O返回
    QStatusBar* StatusBar1 = nullptr;

    // The window's writing actions; the right each needs is in one table beside the guard.
    enum class Action { Connect, Backup, ServerBackup, TempBackup, SetDefault, Process };

    void FormCreate();
    // Each returns whether it ran to its end (the handlers' outcome, for callers and tests).
    bool Btn_ConnectClick();
    bool Btn_BakupClick();
    bool Btn_InterbaseClick();
    bool Btn_TempBackClick();
    void Btn_DefaultClick();
    void Btn_SpecClick();
    void cbb_ProcessDataClick();
    void cbb_ProcessDataChange();

    // What the routines read from the window.
    MaintenanceInputs maintenanceInputs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDatabaseBox();
    QWidget* buildGroupsBox();
    QWidget* buildMaintenanceBox();
    // The operator logged in now holds the right the action needs: the window may have been
    // opened by another operator before a new login. Every job asks first.
    bool may(Action action) const;
    void setStatus(const QString& text);
    bool connectSecond();
};

} // namespace admin
