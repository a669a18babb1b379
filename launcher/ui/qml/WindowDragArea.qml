import QtQuick

// Pressing here and moving drags the window (not while it is full screen).
MouseArea {
    acceptedButtons: Qt.LeftButton
    onPressed: {
        const w = Window.window
        if (w && w.visibility !== Window.FullScreen)
            w.startSystemMove()
    }
}
