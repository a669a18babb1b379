#pragma once
// A soft shadow or glow under a sibling item: the target's rounded outline, filled with
// a colour, blurred and moved down by an offset. Declared before its target so it is
// drawn beneath it; it follows the target's geometry by itself. Painted with QPainter
// (the blurred image is made once per size), so it shows on every scene-graph backend,
// the software one included.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

namespace cvn {

class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    // The blur radius, as design tools give it (Gaussian sigma ≈ 0.58 × blur + 0.5).
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shapeChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offsetY);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void shapeChanged();

private:
    void follow();
    void changed();
    int margin() const;

    QPointer<QQuickItem> m_target;
    QColor m_color = Qt::black;
    qreal m_blur = 0;
    qreal m_offsetY = 0;
    qreal m_cornerRadius = 0;
    QImage m_cache;
};

// The shape blurred: a rounded rectangle of size shape, filled with colour, inset by
// margin in an image margin larger on every side, then blurred with three box passes
// that approximate a Gaussian of the given sigma.
QImage blurredRoundedRect(QSize shape, int margin, qreal cornerRadius, const QColor& colour, qreal sigma);

} // namespace cvn
