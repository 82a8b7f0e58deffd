// SPDX-License-Identifier: MIT
#include "WindowUnderTest.h"

#include "MainUnit.h"

#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

WindowUnderTest::~WindowUnderTest() = default;

TForm1& WindowUnderTest::Open(const Program& program)
{
    form_ = std::make_unique<TForm1>(program);
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
}

void WindowUnderTest::Close()
{
    form_.reset();
}

void WindowUnderTest::ClickUpdate()
{
    QTest::mouseClick(form_->UpdateButton, Qt::LeftButton);
}

QString AsShown(const char* text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
