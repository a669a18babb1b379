import QtQuick
import Cvn.Ui

// Up to three news items side by side: kind, title and date on a dark glass face.
Row {
    id: news
    property var items: []
    visible: items.length > 0
    spacing: 12
    width: Math.min(720, parent ? parent.width : 720)
    // Equal heights: the tallest item's.
    height: {
        let tallest = 0
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (item)
                tallest = Math.max(tallest, item.implicitHeight)
        }
        return visible ? tallest : 0
    }
    Repeater {
        id: repeater
        model: news.items
        delegate: Rectangle {
            objectName: "newsItem_" + index
            width: (news.width - news.spacing * (news.items.length - 1)) / news.items.length
            height: news.height
            implicitHeight: column.implicitHeight + 32
            radius: 12
            color: area.containsMouse ? Theme.alpha("#1E1F23", 230) : Theme.alpha("#18191C", 209)
            border.color: area.containsMouse ? Theme.accent : Theme.alpha("white", 23)
            Behavior on color { ColorAnimation { duration: 140 } }
            Column {
                id: column
                x: 16; y: 16
                width: parent.width - 32
                Label { text: modelData.kind; font.pixelSize: 15; font.bold: true; spacing: 2.1; color: Theme.accent; width: parent.width; elide: Text.ElideRight }
                Item { width: 1; height: 4 }
                Label {
                    width: parent.width
                    text: modelData.title
                    font.pixelSize: 17; font.bold: true
                    lineFactor: 1.4
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 2 }
                Label { text: modelData.date; font.pixelSize: 16; color: Theme.textMuted }
            }
            MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor }
        }
    }
}
