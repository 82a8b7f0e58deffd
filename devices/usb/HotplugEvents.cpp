// SPDX-License-Identifier: MIT
#include "HotplugEvents.h"

#include "ChangeFlag.h"
#include "DeviceFilter.h"

#include <libusb.h>

#include <atomic>
#include <thread>

namespace qorvel_usb {

namespace {

class HotplugListener : public BoardEvents {
public:
    explicit HotplugListener(libusb_context* context) : context_(context) {}
    ~HotplugListener() override
    {
        if (events_.joinable()) {
            stopping_ = true;
            libusb_interrupt_event_handler(context_);
            events_.join();
        }
        // Deregisters the callback too.
        libusb_exit(context_);
    }
    HotplugListener(const HotplugListener&) = delete;
    HotplugListener& operator=(const HotplugListener&) = delete;

    bool Listen()
    {
        const int result = libusb_hotplug_register_callback(
            context_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
            LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug, this, nullptr);
        if (result != LIBUSB_SUCCESS)
            return false;
        // Blocks in poll() until an event or the interruption above: no wake-ups while idle. A
        // failing event loop ends rather than spins; the scan once a second goes on without it.
        events_ = std::thread([this] {
            while (!stopping_) {
                const int result = libusb_handle_events(context_);
                if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_INTERRUPTED)
                    return;
            }
        });
        return true;
    }

    bool WaitForChange(std::chrono::milliseconds timeout) override { return changes_.WaitForChange(timeout); }

private:
    // On the events thread. The descriptor is libusb's cached copy, read without a request,
    // also for a device that left.
    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event, void* self)
    {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS &&
            IsBoardIdentity(descriptor.idVendor, descriptor.idProduct))
            static_cast<HotplugListener*>(self)->changes_.Raise();
        return 0; // stay registered
    }

    libusb_context* context_;
    ChangeFlag changes_;
    std::atomic<bool> stopping_{false};
    std::thread events_;
};

} // namespace

std::unique_ptr<BoardEvents> StartBoardEvents()
{
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return nullptr;
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS)
        return nullptr;
    auto listener = std::make_unique<HotplugListener>(context);
    if (!listener->Listen())
        return nullptr;
    return listener;
}

} // namespace qorvel_usb
