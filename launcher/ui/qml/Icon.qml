import QtQuick
import Cvn.Ui

// One glyph of the icon font by role; `weight` picks the regular, bold or filled style.
Text {
    property string role
    property int size: 18
    property string weight: "regular"
    text: Theme.glyph(role)
    font.family: weight === "bold" ? Theme.iconBoldFamily : weight === "fill" ? Theme.iconFillFamily : Theme.iconFamily
    font.pixelSize: size
    color: Theme.textSecondary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
