#pragma once

#include "admin/JxInetHelp.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace admin {

// "网上帮助": fetches the catalogue of print layouts from the online-support service and loads
// the chosen layout, or every catalogued one, into the database.
class TFm_JxInetHelp : public QWidget {
    Q_OBJECT
public:
    explicit TFm_JxInetHelp(QWidget* parent = nullptr);

    QString Is_JxNetUrl;
    int TimeoutMs = 5000;

    QLabel* Lbl_Msg = nullptr;
    QComboBox* cb_QryType = nullptr;
    QComboBox* cb_SelList = nullptr;
    QPushButton* Btn_Query = nullptr;
    QPushButton* Btn_Init = nullptr;
    QPushButton* Btn_Close = nullptr;

    // The service address; empty while the host setting is missing.
    QString ServiceUrl() const;

    // Posts the fields and runs the statements of the answer for the job. False (after telling
    // why) when the service could not be asked or the answer did not run whole.
    bool RunRemoteStatements(const FormFields& fields, RemoteJob job, RemoteRunReport& total);

    void Btn_InitClick();
    void Btn_QueryClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillSelList(const QString& text);
    bool HostMissing();
    void Finish(const QString& done, const RemoteRunReport& total, bool reached);
};

} // namespace admin
