import QtQuick
import QtQuick.Window

// The one window. It stays empty until start-up has prepared everything and sets
// `started`; then the interface is loaded into it.
Window {
    id: root
    objectName: "mainWindow"
    color: "#161618"
    visible: false

    property bool started: false

    Loader {
        objectName: "interfaceLoader"
        anchors.fill: parent
        active: root.started
        source: "AppRoot.qml"
    }
}
