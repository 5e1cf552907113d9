#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app {

// The connection-settings window: tries other connection values on the main connection and,
// once the connect succeeds, keeps them in the registry for the next start.
class TFm_Network : public QDialog {
    Q_OBJECT
public:
    explicit TFm_Network(QWidget* parent = nullptr);
    ~TFm_Network() override;

    QComboBox* CBX_DatabaseType = nullptr;
    QRadioButton* Rbn_local = nullptr;
    QRadioButton* Rbn_network = nullptr;
    QLineEdit* Et_ServerIP = nullptr;
    QLineEdit* Et_SetupPath = nullptr;
    QCheckBox* cbx_defaultpath = nullptr;
    QLineEdit* Et_DatabaseName = nullptr;
    QLineEdit* Et_UserName = nullptr;
    QLineEdit* Et_UserPass = nullptr;
    QLineEdit* Et_ServerPort = nullptr;
    QLabel* Lbl_result = nullptr;
    QPushButton* Btn_connect = nullptr;
    QPushButton* Btn_Disconnect = nullptr;
    QPushButton* Btn_quit = nullptr;

    // The parameters of the main connection when the window was created, for Btn_Disconnect.
    QStringList ITS_DbParms;

    void FormCreate();
    void Btn_connectClick();
    void Btn_DisconnectClick();
    void Btn_quitClick() { close(); }
    void done(int result) override;

private:
    void buildControls();
    void storeInRegistry(const QString& kind, bool local) const;
};

// The connection window while it exists.
extern TFm_Network* Fm_Network;

} // namespace app
