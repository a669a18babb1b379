import QtQuick
import Cvn.Ui

// Text in the launcher's font. Plain text unless a caller asks otherwise: titles,
// genres, reasons and notices come from the service and must never be read as markup
// (an <img> tag would load a remote address).
Text {
    textFormat: Text.PlainText
    property real spacing: 0
    // Line height as a multiple of the font size (0: the font's own).
    property real lineFactor: 0
    lineHeightMode: lineFactor > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: lineFactor > 0 ? Math.round(font.pixelSize * lineFactor) : 1
    font.family: Theme.fontFamily
    font.pixelSize: 17
    font.letterSpacing: spacing
    color: Theme.textPrimary
}
