/*
 * Paints a picture that fills its box inside rounded corners. The setters store a value, announce
 * it and request a repaint; paint() then works out the visible part with coveringSourceRect() and
 * draws it clipped and zoomed.
 */
#include "ui/items/rounded_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace cvn {
namespace {

QImage loadPicture(const QUrl& source)
{
    // The path of a qrc address starts with a slash, so the colon turns it into Qt's ":/" resource
    // form.
    if (source.scheme() == QLatin1String("qrc"))
        return QImage(QLatin1Char(':') + source.path());
    if (source.isLocalFile())
        return QImage(source.toLocalFile());
    return {};
}

} // namespace

QRectF coveringSourceRect(const QSizeF& pictureSize, const QSizeF& boxSize)
{
    if (pictureSize.isEmpty() || boxSize.isEmpty())
        return {};
    // The larger ratio makes both sides cover. A 400 × 300 picture in a 200 × 200 box gets scale
    // 2/3, so a 300 × 300 part is shown, starting at x = 50 and y = 0.
    const qreal scale = std::max(boxSize.width() / pictureSize.width(), boxSize.height() / pictureSize.height());
    const QSizeF shown(boxSize.width() / scale, boxSize.height() / scale);
    return {QPointF((pictureSize.width() - shown.width()) / 2, 0), shown};
}

RoundedPicture::RoundedPicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedPicture::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Loaded before the signal, because the loaded property is announced by sourceChanged too.
    m_picture = loadPicture(source);
    emit sourceChanged();
    update();
}

void RoundedPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedPicture::setZoom(qreal zoom)
{
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    emit zoomChanged();
    update();
}

void RoundedPicture::paint(QPainter* painter)
{
    const QRectF box(0, 0, width(), height());
    const QRectF part = coveringSourceRect(m_picture.size(), box.size());
    if (part.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(box, m_radius, m_radius);
    // The clip is set before the zoom, so the outline keeps its size while the picture grows
    // inside it.
    painter->setClipPath(outline);
    // Moving the centre to the origin and back keeps it fixed: at zoom 1.05 a box 200 wide is
    // drawn from -5 to 205.
    painter->translate(box.center());
    painter->scale(m_zoom, m_zoom);
    painter->translate(-box.center());
    painter->drawImage(box, m_picture, part);
}

} // namespace cvn
