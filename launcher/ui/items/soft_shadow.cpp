/*
 * Draws a blurred, coloured rounded rectangle beneath another item and keeps it aligned with that
 * item. The setters go through changed(), which drops the cached image, while the target's
 * geometry signals go straight to follow(), which drops it only when the size differs. paint()
 * builds the image when none is cached. follow() and paint() must use the same margin and
 * rounding, or the image would not fit the item.
 */
#include "ui/items/soft_shadow.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace cvn {
namespace {

// A blur of zero or less gives sigma 0, hence no margin and no blur passes; a blur of 20 gives
// about 12.05.
qreal sigmaOf(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// One running-sum box blur of the alpha-premultiplied pixels along rows (or columns).
void boxBlur(QImage& image, int radius, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    const int window = 2 * radius + 1;
    // Holds the old pixels of one line: the image is overwritten in place while the window still
    // has to subtract values behind i.
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto pixel = [&](int i) -> QRgb& {
            return reinterpret_cast<QRgb*>(image.scanLine(alongRows ? l : i))[alongRows ? i : l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = pixel(i);
        int sum[4] = {0, 0, 0, 0};
        const auto add = [&](int i, int sign) {
            // Pixels past the ends count as transparent, but the mean still divides by the full
            // window.
            if (i < 0 || i >= length)
                return;
            const QRgb p = line[static_cast<std::size_t>(i)];
            sum[0] += sign * qRed(p);
            sum[1] += sign * qGreen(p);
            sum[2] += sign * qBlue(p);
            sum[3] += sign * qAlpha(p);
        };
        // Fills the sum one pixel short of a window; the main loop adds i + radius first, so each
        // mean covers i - radius to i + radius.
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            // Adding half the window rounds to nearest: with a window of 3, the values 0, 255 and
            // 254 give (509 + 1) / 3 = 170.
            const auto mean = [&](int channel) { return (sum[channel] + window / 2) / window; };
            pixel(i) = qRgba(mean(0), mean(1), mean(2), mean(3));
            add(i - radius, -1);
        }
    }
}

} // namespace

QImage blurredRoundedRect(QSize shape, int margin, qreal cornerRadius, const QColor& colour, qreal sigma)
{
    QImage image(shape + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), QSizeF(shape)), cornerRadius, cornerRadius);
    }
    if (sigma <= 0)
        return image;
    // Three box passes of this width have the Gaussian's variance.
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    // For sigma 12.05 the radius is 12 and the window 25, so three passes spread the shape by 36
    // pixels, inside the 37 that margin() allows.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
    return image;
}

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SoftShadow::setTarget(QQuickItem* target)
{
    if (m_target == target)
        return;
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = target;
    if (m_target)
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                            &QQuickItem::heightChanged})
            connect(m_target, signal, this, &SoftShadow::follow);
    changed();
}

void SoftShadow::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        changed();
    }
}

void SoftShadow::setBlur(qreal blur)
{
    if (!qFuzzyCompare(blur, m_blur)) {
        m_blur = blur;
        changed();
    }
}

void SoftShadow::setOffsetY(qreal offsetY)
{
    if (!qFuzzyCompare(offsetY, m_offsetY)) {
        m_offsetY = offsetY;
        changed();
    }
}

void SoftShadow::setCornerRadius(qreal radius)
{
    if (!qFuzzyCompare(radius, m_cornerRadius)) {
        m_cornerRadius = radius;
        changed();
    }
}

int SoftShadow::margin() const
{
    return static_cast<int>(std::ceil(3 * sigmaOf(m_blur)));
}

void SoftShadow::changed()
{
    // A new colour or corner radius leaves the image size unchanged, so the size check in follow()
    // would keep the stale image.
    m_cache = QImage();
    follow();
    emit shapeChanged();
}

void SoftShadow::follow()
{
    if (!m_target)
        return;
    const int m = margin();
    const QSize shape(static_cast<int>(std::ceil(m_target->width())), static_cast<int>(std::ceil(m_target->height())));
    if (!m_cache.isNull() && m_cache.size() != shape + QSize(2 * m, 2 * m))
        m_cache = QImage();
    // The target's x and y are relative to its parent, so the shadow needs the same parent. With
    // margin 37 and offset 8, a target at (10, 20) puts it at (-27, -9).
    setPosition(QPointF(m_target->x() - m, m_target->y() - m + m_offsetY));
    setSize(QSizeF(shape + QSize(2 * m, 2 * m)));
    update();
}

void SoftShadow::paint(QPainter* painter)
{
    if (!m_target || m_target->width() <= 0 || m_target->height() <= 0)
        return;
    if (m_cache.isNull()) {
        const QSize shape(static_cast<int>(std::ceil(m_target->width())), static_cast<int>(std::ceil(m_target->height())));
        m_cache = blurredRoundedRect(shape, margin(), m_cornerRadius, m_color, sigmaOf(m_blur));
    }
    painter->drawImage(QPointF(0, 0), m_cache);
}

} // namespace cvn
