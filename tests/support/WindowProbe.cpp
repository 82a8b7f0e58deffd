// SPDX-License-Identifier: MIT
#include "WindowProbe.h"

#include "MainUnit.h"

#include <QLabel>
#include <QPushButton>

std::ostream& operator<<(std::ostream& os, Light light)
{
    constexpr const char* names[] = {"none", "red", "green", "blue"};
    return os << names[static_cast<int>(light)];
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

Light ShownLight(const TForm1& form)
{
    const QImage shown = form.LightImage->pixmap().toImage();
    if (shown.isNull())
        return Light::None;
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    const QRgb pixel = shown.pixel(centre);
    for (auto [light, bitmap] : {std::pair{Light::Red, RedLight.get()}, std::pair{Light::Green, GreenLight.get()},
                                 std::pair{Light::Blue, BlueLight.get()}})
        if (bitmap && bitmap->pixel(centre) == pixel)
            return light;
    return Light::None;
}

QStringList DeviceCaptions()
{
    QStringList captions;
    for (const QPushButton* button : DeviceButtons)
        captions << button->text();
    return captions;
}
