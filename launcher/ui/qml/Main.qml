import QtQuick
import QtQuick.Window

// The application root: one window; routes come with the screens.
Window {
    id: root
    objectName: "mainWindow"
    title: "Halvora Games"
    color: "#161618"
    width: 1440
    height: 900
    minimumWidth: 1440
    maximumWidth: 1440
    minimumHeight: 900
    maximumHeight: 900
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    property string route: "/sign-in"

    SignInPlaceholder {
        anchors.fill: parent
        visible: root.route === "/sign-in"
    }
}
