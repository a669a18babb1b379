import QtQuick
import Cvn.Ui

// A drop-down: a box with the current value and a caret; the menu opens 42 px lower
// in `overlay` (over everything there, with a barrier that closes it). Entries come as
// {text, colour, bold}. Keyboard: Enter or Space opens, Up and Down move, Enter or
// Space picks, Escape closes.
Item {
    id: drop
    property string value
    property var entries: []
    property Item overlay
    property bool opened: false
    property int highlighted: -1
    property bool openedByKeyboard: false
    signal chosen(string text)
    width: 220; height: 38
    activeFocusOnTab: true

    function openMenu() {
        const at = drop.mapToItem(drop.overlay, 0, 42)
        menu.x = at.x
        menu.y = at.y
        highlighted = Math.max(0, entries.findIndex(entry => entry.text === value))
        openedByKeyboard = drop.activeFocus
        opened = true
        menu.forceActiveFocus()
    }
    function close() {
        opened = false
        if (openedByKeyboard) drop.forceActiveFocus()
        else menu.focus = false
    }
    function pick(index) {
        close()
        drop.chosen(entries[index].text)
    }
    function isPress(key) { return key === Qt.Key_Space || key === Qt.Key_Return || key === Qt.Key_Enter }

    Keys.onPressed: event => { if (isPress(event.key)) { openMenu(); event.accepted = true } }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.fieldFace
        border.color: Theme.hairline
        Label {
            objectName: "dropDownValue"
            x: 14
            width: parent.width - x - caret.width - 24
            anchors.verticalCenter: parent.verticalCenter
            text: drop.value
            elide: Text.ElideRight
        }
        Icon { id: caret; anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter; role: "caret-down"; size: 14; color: Theme.textMuted }
    }
    FocusRing { cornerRadius: 10 }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: drop.openMenu() }

    Item {
        parent: drop.overlay
        anchors.fill: parent
        visible: drop.opened
        z: 1000
        MouseArea { anchors.fill: parent; onClicked: drop.close() }
        Rectangle {
            id: menu
            objectName: "dropDownMenu"
            width: drop.width
            height: entryColumn.height + 8
            radius: 12
            color: Theme.popover
            border.color: Theme.hairline
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Escape) drop.close()
                else if (event.key === Qt.Key_Up) drop.highlighted = Math.max(0, drop.highlighted - 1)
                else if (event.key === Qt.Key_Down) drop.highlighted = Math.min(drop.entries.length - 1, drop.highlighted + 1)
                else if (drop.isPress(event.key)) drop.pick(drop.highlighted)
                else return
                event.accepted = true
            }
            Column {
                id: entryColumn
                x: 4; y: 4
                width: parent.width - 8
                Repeater {
                    model: drop.entries
                    delegate: Rectangle {
                        objectName: "dropDownEntry_" + modelData.text
                        width: entryColumn.width; height: 38; radius: 8
                        color: entryArea.containsMouse || (drop.openedByKeyboard && drop.highlighted === index) ? Theme.raised : "transparent"
                        Label {
                            x: 10; anchors.verticalCenter: parent.verticalCenter
                            text: modelData.text
                            color: modelData.colour
                            font.bold: modelData.bold
                        }
                        MouseArea { id: entryArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: drop.pick(index) }
                    }
                }
            }
        }
    }
}
