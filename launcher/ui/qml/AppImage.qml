import QtQuick
import Cvn.Ui

// A built-in image by asset path; a path the table does not hold leaves an empty box
// of the requested size.
Image {
    property string path
    source: Shell.image(path)
    asynchronous: false
    smooth: true
    mipmap: true
}
