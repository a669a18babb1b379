import QtQuick

// The interface root. Routes and screens arrive with the shell; until then the
// launcher opens at "/sign-in".
Item {
    id: appRoot
    objectName: "appRoot"
    property string route: "/sign-in"

    SignInPlaceholder {
        anchors.fill: parent
        visible: appRoot.route === "/sign-in"
    }
}
