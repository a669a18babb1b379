import QtQuick
import Cvn.Ui

// The game page's side drawers, the leaderboard and the daily missions, with their
// tabs on the right edge. An open drawer slides in over the page; a click anywhere
// else closes it.
Item {
    id: drawers
    property GamePageModel model
    readonly property bool anyOpen: model.openDrawer !== GamePageModel.NoDrawer
    visible: model.hasLeaderboard || model.hasMissions

    MouseArea {
        objectName: "drawerDismiss"
        anchors.fill: parent
        enabled: drawers.anyOpen
        onClicked: drawers.model.closeDrawer()
    }

    Column {
        id: tabs
        spacing: 12
        x: drawers.width - 84 - (drawers.anyOpen ? 380 : 0)
        anchors.verticalCenter: parent.verticalCenter
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.7, 0.3, 1.0, 1, 1] } }
        DrawerTab {
            objectName: "leaderboardTab"
            visible: drawers.model.hasLeaderboard
            icon: "trophy"; tip: "Leaderboard"
            onPressed: drawers.model.toggleDrawer(GamePageModel.LeaderboardDrawer)
        }
        DrawerTab {
            objectName: "missionsTab"
            visible: drawers.model.hasMissions
            icon: "target"; tip: "Daily missions"
            onPressed: drawers.model.toggleDrawer(GamePageModel.MissionsDrawer)
        }
    }

    SideDrawer {
        objectName: "leaderboardDrawer"
        shown: drawers.model.openDrawer === GamePageModel.LeaderboardDrawer
        icon: "trophy"; title: "Leaderboard"; subtitle: drawers.model.leaderboardSubtitle
        onCloseRequested: drawers.model.closeDrawer()
        LeaderboardList { anchors.fill: parent; model: drawers.model }
    }
    SideDrawer {
        objectName: "missionsDrawer"
        shown: drawers.model.openDrawer === GamePageModel.MissionsDrawer
        icon: "target"; title: "Daily missions"; subtitle: "Resets in 9h 24m"
        onCloseRequested: drawers.model.closeDrawer()
        MissionList { anchors.fill: parent; model: drawers.model }
    }
}
