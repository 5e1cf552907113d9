#pragma once

#include <QWidget>

class QLabel;

namespace app {

// The splash window of start-up: a frameless, centred picture. A picture that is missing or
// cannot be read leaves the window without one; start-up goes on.
class TWelcomeForm : public QWidget {
    Q_OBJECT
public:
    explicit TWelcomeForm(QWidget* parent = nullptr);
    ~TWelcomeForm() override;

    QLabel* Image1 = nullptr;

    // Registry "welcome" when it names an existing file, else program folder + "bmp/logo.bmp".
    static QString PicturePath();
    void LoadPicture();
    void Image1Click() { LoadPicture(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The splash window while it exists.
extern TWelcomeForm* WelcomeForm;

} // namespace app
