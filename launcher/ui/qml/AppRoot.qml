import QtQuick
import Cvn.Ui

// The interface root: the fixed 1280 × 800 canvas, scaled uniformly into the window
// (bars at the sides or top and bottom), holding the screen for the current route.
Item {
    id: appRoot
    objectName: "appRoot"

    Rectangle { anchors.fill: parent; color: Theme.page }

    Item {
        id: canvas
        objectName: "canvas"
        width: Theme.canvasWidth
        height: Theme.canvasHeight
        anchors.centerIn: parent
        scale: Math.min(appRoot.width / Theme.canvasWidth, appRoot.height / Theme.canvasHeight)
        clip: true

        Loader {
            anchors.fill: parent
            sourceComponent: Router.screen === Router.SignIn ? signIn
                           : Router.insideShell ? shell : notFound
        }
    }

    Component { id: signIn; SignInScreen {} }
    Component { id: shell; AppShell {} }
    Component { id: notFound; NotFoundPage {} }
}
