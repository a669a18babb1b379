import QtQuick

// Stands at "/sign-in" until the sign-in screen arrives.
Rectangle {
    objectName: "signInRoute"
    color: "#161618"

    Text {
        objectName: "signInTitle"
        anchors.centerIn: parent
        text: "Sign in"
        color: "#f2f2f4"
        font.pixelSize: 32
    }
}
