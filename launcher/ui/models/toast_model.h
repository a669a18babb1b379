#pragma once
// The toast layer's list (`ToastModel`, one per shell). When it is created it installs
// the controller's toast hooks (show, dismiss by key, notice) and removes them when it
// goes, so toasts raised while no shell exists are dropped.
//
// An entry slides in 30 ms after it was added, leaves by itself 5.2 s after it was
// added unless sticky, and is removed 300 ms after it started leaving. A toast whose
// key matches an entry that is shown and not leaving is dropped. All timers run on
// clock().

// moc reads <coroutine> (through core/clock.h) only after a Qt header.
#include <QAbstractListModel>

#include "app/toast.h"
#include "core/clock.h"

#include <list>

namespace cvn {

class LauncherController;

struct ToastTimings {
    Millis slideIn{30};
    Millis autoDismiss{5200};
    Millis removal{300};
};

class ToastModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ToastIdRole = Qt::UserRole + 1, KindRole, TitleRole, MessageRole, HasMessageRole, DismissibleRole,
        HasActionRole, ActionLabelRole, ActionIconRole, ShownRole, AccentRole, TintRole, IconRole, BoldIconRole,
        PulsesRole
    };

    explicit ToastModel(QObject* parent = nullptr);
    ToastModel(LauncherController& controller, QObject* parent);
    ~ToastModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_entries.size()); }

    void show(const Toast& toast);
    void dismissKey(const std::string& key);

    // The close control.
    Q_INVOKABLE void dismiss(int toastId);
    // The action link ("RETRY" unless the toast names another): the toast leaves first,
    // then its action runs.
    Q_INVOKABLE void runAction(int toastId);

    ToastTimings timings;

signals:
    void countChanged();

private:
    struct Entry {
        int id = 0;
        Toast toast;
        bool shown = false;
        bool leaving = false;
        TimerHandle slideIn;
        TimerHandle autoDismiss;
        TimerHandle removal;
    };

    std::list<Entry>::iterator find(int toastId);
    int rowOf(int toastId) const;
    void changedRow(int toastId);
    void remove(int toastId);

    LauncherController& m_controller;
    std::list<Entry> m_entries;
    int m_nextId = 1;
};

} // namespace cvn
