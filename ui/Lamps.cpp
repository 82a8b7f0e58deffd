// SPDX-License-Identifier: MIT
#include "Lamps.h"

#include "LampSymbols.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

QImage DrawLamp(QColor colour)
{
    QImage lamp(kLampSize, kLampSize, QImage::Format_ARGB32_Premultiplied);
    lamp.fill(Qt::transparent);
    QPainter painter(&lamp);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(3, 3, kLampSize - 6, kLampSize - 6);
    // A highlight towards the top left makes the lamp read as lit glass.
    QRadialGradient glow(body.center() - QPointF(9, 9), body.width() * 0.7);
    glow.setColorAt(0.0, colour.lighter(180));
    glow.setColorAt(0.6, colour);
    glow.setColorAt(1.0, colour.darker(160));
    painter.setPen(QPen(colour.darker(220), 2));
    painter.setBrush(glow);
    painter.drawEllipse(body);
    return lamp;
}

QImage DrawLightLamp(window::Light light)
{
    const QColor colour = light == window::Light::Blue    ? kBlueLamp
                          : light == window::Light::Green ? kGreenLamp
                                                          : kRedLamp;
    QImage lamp = DrawLamp(colour);
    QPainter painter(&lamp);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = double(kLampSize) / window::design::kLightImage.Width;
    painter.setPen(QPen(Qt::white, kLampSymbolWidth * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const LampStroke& stroke : LampSymbol(light))
        painter.drawLine(QPointF(stroke.FromX, stroke.FromY) * scale, QPointF(stroke.ToX, stroke.ToY) * scale);
    return lamp;
}

void CopyLampInto(const QImage& lamp, QImage& bitmap)
{
    QImage grown(lamp.size(), QImage::Format_RGB32);
    grown.fill(Qt::black);
    QPainter painter(&grown);
    painter.drawImage(0, 0, bitmap);
    painter.drawImage(0, 0, lamp);
    painter.end();
    bitmap = grown;
}

void ShowLight(QLabel& image, const QImage& bitmap)
{
    QPixmap pixmap = QPixmap::fromImage(bitmap);
    const QColor transparent = bitmap.pixelColor(0, bitmap.height() - 1);
    pixmap.setMask(pixmap.createMaskFromColor(transparent));
    image.setPixmap(pixmap);
}
