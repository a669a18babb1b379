/*
 * Turns toasts raised through the controller's hooks into rows of a list. show() appends an entry
 * and starts its timers, dismiss() marks it as leaving, and remove() erases it once the exit delay
 * has passed. Timers and callers hold an entry's id rather than its row, because rows shift when
 * an earlier toast goes, so each step looks the entry up again and does nothing if it is gone.
 */
#include "ui/models/toast_model.h"

#include "app/launcher_controller.h"
#include "ui/interface_context.h"
#include "ui/rules/control_colours.h"
#include "ui/theme/theme_object.h"

#include <algorithm>

namespace cvn {

// interfaceContext().controller must already point at a controller here, since it is dereferenced
// at once.
ToastModel::ToastModel(QObject* parent) : ToastModel(*interfaceContext().controller, parent) {}

ToastModel::ToastModel(LauncherController& controller, QObject* parent)
    : QAbstractListModel(parent), m_controller(controller)
{
    m_controller.hooks.showToast = [this](const Toast& toast) { show(toast); };
    m_controller.hooks.dismissToast = [this](const std::string& key) { dismissKey(key); };
    // A notice becomes an ordinary "info" toast that the user can close; without a message its
    // title reads "Notice".
    m_controller.hooks.showNotice = [this](const NoticeMessage& notice) {
        Toast toast;
        toast.kind = "info";
        toast.title = notice.message.value_or("Notice");
        toast.dismissible = true;
        show(toast);
    };
}

// The hooks capture this, so they have to be cleared before the model goes or the controller would
// call into a destroyed object.
ToastModel::~ToastModel()
{
    m_controller.hooks.showToast = nullptr;
    m_controller.hooks.dismissToast = nullptr;
    m_controller.hooks.showNotice = nullptr;
}

void ToastModel::show(const Toast& toast)
{
    // Only keyed toasts are checked for duplicates. An entry that is already leaving does not
    // count, so the same key can be shown again during its exit.
    if (toast.key) {
        for (const Entry& entry : m_entries)
            if (!entry.leaving && entry.toast.key == toast.key)
                return;
    }
    const int id = m_nextId++;
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    Entry& entry = m_entries.emplace_back();
    entry.id = id;
    entry.toast = toast;
    endInsertRows();
    emit countChanged();

    // The row is inserted with shown still false and flips in a later change, which gives the view
    // two states to animate between.
    entry.slideIn = clock().singleShot(timings.slideIn, [this, id] {
        const auto it = find(id);
        if (it == m_entries.end() || it->leaving)
            return;
        it->shown = true;
        changedRow(id);
    });
    if (!toast.sticky)
        entry.autoDismiss = clock().singleShot(timings.autoDismiss, [this, id] { dismiss(id); });
}

void ToastModel::dismissKey(const std::string& key)
{
    // The ids are gathered first because dismiss() emits signals, and the loop over m_entries
    // should not be running while views react.
    std::vector<int> ids;
    for (const Entry& entry : m_entries)
        if (entry.toast.key == key)
            ids.push_back(entry.id);
    for (int id : ids)
        dismiss(id);
}

void ToastModel::dismiss(int toastId)
{
    // A repeated dismissal stops here, so it cannot restart the removal timer and prolong the
    // exit.
    const auto it = find(toastId);
    if (it == m_entries.end() || it->leaving)
        return;
    it->leaving = true;
    it->shown = false;
    it->slideIn.cancel();
    it->autoDismiss.cancel();
    // The row stays in the list while it animates out: with the default timings an untouched toast
    // starts leaving at 5200 ms and is erased at 5500 ms.
    it->removal = clock().singleShot(timings.removal, [this, toastId] { remove(toastId); });
    changedRow(toastId);
}

void ToastModel::runAction(int toastId)
{
    const auto it = find(toastId);
    if (it == m_entries.end())
        return;
    // Copied so that the call does not depend on the entry, which may be erased while the action
    // is still running.
    const std::function<void()> action = it->toast.action;
    dismiss(toastId);
    if (action)
        action();
}

void ToastModel::remove(int toastId)
{
    const int row = rowOf(toastId);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_entries.erase(find(toastId));
    endRemoveRows();
    emit countChanged();
}

std::list<ToastModel::Entry>::iterator ToastModel::find(int toastId)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [toastId](const Entry& e) { return e.id == toastId; });
}

int ToastModel::rowOf(int toastId) const
{
    // Counts the position from the front: with ids 1, 2 and 3 in rows 0 to 2, removing id 1 moves
    // id 3 to row 1. Returns -1 for an unknown id.
    int row = 0;
    for (const Entry& entry : m_entries) {
        if (entry.id == toastId)
            return row;
        ++row;
    }
    return -1;
}

void ToastModel::changedRow(int toastId)
{
    const int row = rowOf(toastId);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

int ToastModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, meaning one of the rows, has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ToastModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const Entry& entry = *std::next(m_entries.begin(), index.row());
    const Toast& toast = entry.toast;
    switch (role) {
    case ToastIdRole: return entry.id;
    case KindRole: return QString::fromStdString(toast.kind);
    case TitleRole: return QString::fromStdString(toast.title);
    // A missing message reads as an empty string here; HasMessageRole tells the two apart.
    case MessageRole: return QString::fromStdString(toast.message.value_or(std::string()));
    case HasMessageRole: return toast.message.has_value();
    case DismissibleRole: return toast.dismissible;
    case HasActionRole: return bool(toast.action);
    case ActionLabelRole: return QString::fromStdString(toast.actionLabel);
    case ActionIconRole: return QString::fromStdString(toast.actionIcon);
    case ShownRole: return entry.shown;
    case AccentRole: return toQColor(toastColours(toast.kind).accent);
    case TintRole: return toQColor(toastColours(toast.kind).tint);
    case IconRole: return QString::fromStdString(toastColours(toast.kind).icon);
    case BoldIconRole: return toastColours(toast.kind).boldIcon;
    case PulsesRole: return toastColours(toast.kind).pulses;
    default: return {};
    }
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return {{ToastIdRole, "toastId"}, {KindRole, "kind"}, {TitleRole, "title"}, {MessageRole, "message"},
            {HasMessageRole, "hasMessage"}, {DismissibleRole, "dismissible"}, {HasActionRole, "hasAction"},
            {ActionLabelRole, "actionLabel"}, {ActionIconRole, "actionIcon"},
            {ShownRole, "shown"}, {AccentRole, "accent"}, {TintRole, "tint"}, {IconRole, "icon"},
            {BoldIconRole, "boldIcon"}, {PulsesRole, "pulses"}};
}

} // namespace cvn
