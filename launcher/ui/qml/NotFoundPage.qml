import QtQuick
import Cvn.Ui

// A location that matches no route.
Rectangle {
    objectName: "notFoundPage"
    color: Theme.page
    Column {
        anchors.centerIn: parent
        spacing: 12
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: "Page Not Found"; font.pixelSize: 24; font.bold: true }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: Router.notFoundText !== "" ? Router.notFoundText : "page not found"; color: Theme.textSecondary }
        PillButton { anchors.horizontalCenter: parent.horizontalCenter; label: "Go to home page"; compact: true; onPressed: Router.navigate("/library") }
    }
}
