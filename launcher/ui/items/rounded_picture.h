#pragma once
// A picture scaled to cover its box and aligned to the top, drawn inside a rounded
// outline and zoomed about its centre (the library cards' picture). Painted with
// QPainter, so the rounding holds on every scene-graph backend: the software one,
// used offscreen and without a GPU driver, has no shader effects to mask with.

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>

namespace cvn {

class RoundedPicture : public QQuickPaintedItem {
    Q_OBJECT
    // A "qrc:" or "file:" address; an empty or unreadable one draws nothing.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // 1 draws the picture as it covers the box; 1.05 enlarges it by 5 % about the centre.
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
public:
    explicit RoundedPicture(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    bool loaded() const { return !m_picture.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void radiusChanged();
    void zoomChanged();

private:
    QUrl m_source;
    QImage m_picture;
    qreal m_radius = 0;
    qreal m_zoom = 1;
};

// The part of a picture of pictureSize that covers a box of boxSize: the largest
// centred-across, top-aligned region with the box's proportions. Empty when either
// size is empty.
QRectF coveringSourceRect(const QSizeF& pictureSize, const QSizeF& boxSize);

} // namespace cvn
