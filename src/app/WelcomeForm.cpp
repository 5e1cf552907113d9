/*
 * Shows a start-up picture in a borderless window sized to it and centred on the primary screen.
 * The constructor builds the label, publishes the window in the global pointer and loads the
 * picture; releasing a mouse button on the label loads it again, picking up a changed path or
 * file.
 */
#include "app/WelcomeForm.h"

#include "core/AppPaths.h"
#include "core/Registry.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace app {

using namespace core;

TWelcomeForm* WelcomeForm = nullptr;

TWelcomeForm::TWelcomeForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("WelcomeForm"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // QLabel has no clicked signal, so the window watches the label's events itself.
    Image1->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    WelcomeForm = this;
    LoadPicture();
}

TWelcomeForm::~TWelcomeForm() {
    // If a later splash has already taken over the pointer, destroying this one must not clear it.
    if (WelcomeForm == this)
        WelcomeForm = nullptr;
}

QString TWelcomeForm::PicturePath() {
    RegistryKey key;
    if (key.open(RegistryKey::Access::Read)) {
        const QString welcome = key.read(QStringLiteral("welcome"));
        if (!welcome.isEmpty() && QFileInfo(welcome).isFile())
            return welcome;
    }
    return ProgramFolder() + QStringLiteral("bmp/logo.bmp");
}

void TWelcomeForm::LoadPicture() {
    const QPixmap picture(PicturePath());
    Image1->setPixmap(picture);
    if (!picture.isNull()) {
        Image1->setFixedSize(picture.size());
        setFixedSize(picture.size());
    }
    // Centring comes after the resize because the top-left corner depends on the final size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TWelcomeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease)
        Image1Click();
    return QWidget::eventFilter(watched, event);
}

} // namespace app
