import QtQuick
import Cvn.Ui

// The toasts at the top right of the shell, newest at the bottom, and the alerts'
// model (the shell draws the dialog above everything else). Creating the layer installs
// the controller's toast and alert hooks.
Item {
    id: layer
    objectName: "toastLayer"
    z: 800
    readonly property AlertModel alerts: alertModel

    ToastModel { id: toasts }
    AlertModel { id: alertModel }

    Column {
        x: parent.width - 20 - 380
        y: 92
        width: 380
        spacing: 12
        Repeater {
            model: toasts
            delegate: ToastCard {
                width: 380
                onDismissRequested: toasts.dismiss(model.toastId)
                onActionRequested: toasts.runAction(model.toastId)
            }
        }
    }

}
