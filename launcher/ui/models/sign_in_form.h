#pragma once
// The sign-in screen's state (`SignInForm`, one per visit of "/sign-in"): the two
// fields, their messages, the form's error line, "Remember me" and the busy state.
// Nothing is kept between visits. The first form of a process also holds the
// start-up screen (`startupOverlay`) until it hands over.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace cvn {

struct InterfaceContext;

class SignInForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(bool remember MEMBER m_remember NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QObject* startupOverlay READ startupOverlay NOTIFY changed)
public:
    explicit SignInForm(QObject* parent = nullptr);
    SignInForm(InterfaceContext& context, QObject* parent);

    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString formError() const { return m_formError; }
    bool busy() const { return m_busy; }
    QString submitLabel() const;
    QString versionLine() const;
    QObject* startupOverlay() const { return m_overlay; }

    // The "Sign in" button and Enter in the password field; a press while busy does
    // nothing. On success the window goes to "/library".
    Q_INVOKABLE void submit();
    // "Create one on our site".
    Q_INVOKABLE void openRegistration();

signals:
    void changed();

private:
    QCoro::Task<void> run();

    InterfaceContext& m_context;
    QString m_email;
    QString m_password;
    bool m_remember = true;
    QString m_emailError;
    QString m_passwordError;
    QString m_formError;
    bool m_busy = false;
    QObject* m_overlay = nullptr; // a child of the form while it covers the screen
};

} // namespace cvn
