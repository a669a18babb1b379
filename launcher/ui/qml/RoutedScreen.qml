import QtQuick
import Cvn.Ui

// A screen inside the shell: the top bar, the content and the footer.
Item {
    id: routed
    property alias pageTitle: bar.pageTitle
    property alias onlineGameId: bar.onlineGameId
    default property alias content: body.data
    signal accountRequested(Item chip)
    TopBar { id: bar; width: parent.width; onAccountRequested: chip => routed.accountRequested(chip) }
    Item { id: body; y: bar.height; width: parent.width; height: parent.height - bar.height - footer.height }
    FooterBar { id: footer; width: parent.width; anchors.bottom: parent.bottom }
}
