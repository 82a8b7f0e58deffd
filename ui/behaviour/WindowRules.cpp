// SPDX-License-Identifier: MIT
#include "WindowRules.h"

#include "BoardConfirmation.h"
#include "BoardListing.h"
#include "ClassifyBoard.h"
#include "QORVEL.h"
#include "ScanBoards.h"
#include "UpdateFailureText.h"
#include "UpdateLog.h"
#include "UpdateRoad.h"
#include "UpdaterLock.h"
#include "WindowTextsCore.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace window {

namespace {

constexpr auto kPauseBeforeRescan = std::chrono::milliseconds(20);

// Caption of a device button: class prefix and device index, the single digits with an
// Alt+digit accelerator.
std::string DeviceCaption(const char* prefix, std::uint32_t device)
{
    return prefix + std::string(device < 10 ? "&" : "") + std::to_string(device);
}

struct DeviceList {
    std::vector<DeviceButton> Buttons; // in ascending device index
    std::int32_t Selected = -1;        // the first old-style board, else the first board
};

DeviceList DeviceListFor(const BoardMasks& masks)
{
    DeviceList list;
    for (std::uint32_t n = 0; n < kDeviceCount; ++n) {
        const std::uint32_t bit = std::uint32_t{1} << n;
        const char* prefix = "??? @";
        if (masks.OldMask & bit) {
            prefix = "Old @";
            if (list.Selected == -1)
                list.Selected = static_cast<std::int32_t>(list.Buttons.size());
        } else if (masks.NewMask & bit) {
            prefix = "New @";
        } else if ((masks.CorruptMask & bit) == 0) {
            continue;
        }
        list.Buttons.push_back({n, DeviceCaption(prefix, n)});
    }
    if (list.Selected == -1 && !list.Buttons.empty())
        list.Selected = 0;
    return list;
}

// The position of the button of `device`, if it is listed.
std::optional<std::int32_t> PositionOf(const DeviceList& list, std::uint32_t device)
{
    const auto button = std::ranges::find(list.Buttons, device, &DeviceButton::Device);
    if (button == list.Buttons.end())
        return std::nullopt;
    return static_cast<std::int32_t>(button - list.Buttons.begin());
}

struct Status {
    const char* Label;
    window::Light Light;
    const char* LightName;
    const char* Text;
};

Status StatusFor(const BoardMasks& masks)
{
    if ((masks.OldMask | masks.NewMask | masks.CorruptMask) == 0)
        return {kNoneDetectedLabel, Light::Red, kNoBoardLightName, kNoBoardText};
    if (masks.CorruptMask != 0)
        return {kDetectedLabel, Light::Green, kReadyLightName, kCorruptBoardText};
    if (masks.OldMask != 0)
        return {kDetectedLabel, Light::Green, kReadyLightName, kOldBoardText};
    return {kDetectedLabel, Light::Green, kReadyLightName, kNewBoardsOnlyText};
}

void ShowLight(WindowView& view, Light light, const char* name)
{
    view.ShowLight(light);
    view.SetLightName(name);
}

// Each button's description, from the survey the list was made from: a board listed as
// new-style because the window wrote it is described as one.
void Describe(std::vector<DeviceButton>& buttons, const BoardSurvey& survey, const BoardMasks& listed,
              const Backend& backend)
{
    for (DeviceButton& button : buttons) {
        ListedBoard board{button.Device, survey.Findings[button.Device], backend.PlaceOf(button.Device)};
        if (listed.NewMask >> button.Device & 1)
            board.Finding.Class = BoardClass::New;
        button.Description = ListLine(board);
    }
}

bool SameMasks(const BoardMasks& masks, const WindowState& state)
{
    return masks.NewMask == state.LastNewMask && masks.OldMask == state.LastOldMask &&
           masks.CorruptMask == state.LastCorruptMask;
}

// The program's notice, the device library's, then one for each board an update would not write.
std::string NoticeFor(const WindowState& state)
{
    std::string notice;
    const auto add = [&notice](const std::string& part) {
        if (!part.empty())
            notice += (notice.empty() ? "" : "\n\n") + part;
    };
    add(state.Program.Notice);
    add(state.Program.Backend->Notice());
    for (const auto& [device, holds] : state.Refusals)
        add(NotWrittenNotice(device, holds, state.Program.Name));
    return notice;
}

void ForgetBoardsGone(WindowState& state, const BoardMasks& masks)
{
    const std::uint32_t listed = masks.OldMask | masks.NewMask | masks.CorruptMask;
    std::erase_if(state.Refusals, [listed](const auto& refusal) { return (listed >> refusal.first & 1) == 0; });
}

void ShowNoticeIfChanged(WindowView& view, WindowState& state)
{
    std::string notice = NoticeFor(state);
    if (notice == state.ShownNotice)
        return;
    state.ShownNotice = std::move(notice);
    view.ShowNotice(state.ShownNotice);
}

void BoldOnly(WindowView& view, std::int32_t selected)
{
    for (std::size_t j = 0; j < view.DeviceButtonCount(); ++j)
        view.SetDeviceButtonBold(j, static_cast<std::int32_t>(j) == selected);
}

// Stops the periodic scan for its lifetime; the scan comes back however the update ends, even
// by an exception.
class ScanPause {
public:
    explicit ScanPause(WindowView& view) : view_(view) { view_.SetScanRunning(false); }
    ~ScanPause() { view_.SetScanRunning(true); }
    ScanPause(const ScanPause&) = delete;
    ScanPause& operator=(const ScanPause&) = delete;

private:
    WindowView& view_;
};

// Paints each step of the update road before the library calls of the next one.
class PaintedProgress : public UpdateProgress {
public:
    explicit PaintedProgress(WindowView& view) : view_(view) {}

    void Retrying(const UpdateResult&) override
    {
        view_.ShowText(kRetryingText);
        view_.Repaint();
    }

    // A refusal is no failure to retry: it is shown with what the EEPROM holds, once known.
    void GaveUp(const UpdateResult& last) override
    {
        if (RefusedAsNoKv4810(last))
            return;
        view_.ShowText(UpdateFailureText(last));
        ShowLight(view_, Light::Red, kFailedLightName);
        view_.Repaint();
    }

private:
    WindowView& view_;
};

// The class the window last listed the board at `device` under.
BoardClass ListedClass(const WindowState& state, std::uint32_t device)
{
    const std::uint32_t bit = std::uint32_t{1} << device;
    if (state.LastOldMask & bit)
        return BoardClass::Old;
    if (state.LastNewMask & bit)
        return BoardClass::New;
    return (state.LastCorruptMask & bit) ? BoardClass::Corrupt : BoardClass::None;
}

// One road for the board at `device`, plugged in at `location`, each step shown before it runs;
// what came of it is shown, logged and remembered.
RoadOutcome PaintedRoad(WindowView& view, WindowState& state, std::uint32_t device, const std::string& location,
                        Confirmation confirmation)
{
    ShowLight(view, Light::Blue, kUpdatingLightName);
    view.ShowText(kUpdatingText);
    view.Repaint();

    const Program& program = state.Program;
    const LoggedBoard logged{location, ClassName(ListedClass(state, device))};
    PaintedProgress progress(view);
    const RoadOutcome outcome = RunUpdateRoad(device, program, logged, progress, confirmation);
    if (outcome.Result.Succeeded()) {
        view.ShowText(kUpdatedText);
        ShowLight(view, Light::Green, kUpdatedLightName);
        state.Updated.Remember(device, location);
        state.Refusals.erase(device);
    } else {
        state.Updated.Forget(device);
        state.KeepSelectionOn = device;
    }
    return outcome;
}

// The user said the refused board is a KV-4810: written as --force writes it, if the word can
// still be taken for that board.
void WriteConfirmed(WindowView& view, WindowState& state, std::uint32_t device, const std::string& location)
{
    const std::vector<ListedBoard> boards = ListBoards(SurveyBoards(), *state.Program.Backend);
    const ListedBoard* board = FindBoard(boards, device);
    if (board == nullptr || ConfirmationFor(*board, location, boards, *state.Program.Backend) != Confirmation::Given) {
        view.ShowText(NotConfirmedText(location));
        view.Repaint();
        return;
    }
    PaintedRoad(view, state, device, location, Confirmation::Given);
}

// The update road for the board of the selected button; a board refused as no KV-4810 gets the
// question whether it is one.
void RunRoad(WindowView& view, WindowState& state)
{
    const std::uint32_t device = view.DeviceOfButton(static_cast<std::size_t>(state.SelectedIndex));
    // Taken before the road: a board pulled midway has no place any more.
    const std::string location = state.Program.Backend->PlaceOf(device).Location;
    const RoadOutcome outcome = PaintedRoad(view, state, device, location, Confirmation::None);
    if (!outcome.Refused())
        return;
    state.Refusals[device] = outcome.Refusal;
    view.ShowText(NotWrittenText(outcome.Refusal));
    ShowLight(view, Light::Red, kFailedLightName);
    view.Repaint();
    if (view.AskYesNo(kWriteQuestionCaption, WriteQuestion(location, outcome.Refusal)))
        WriteConfirmed(view, state, device, location);
}

} // namespace

void ForceRebuild(WindowState& state)
{
    state.LastOldMask = state.LastNewMask = state.LastCorruptMask = 1;
}

void StartScanning(WindowView& view, WindowState& state)
{
    ForceRebuild(state);
    view.SetScanRunning(true);
    RunScanCycle(view, state);
}

void RunScanCycle(WindowView& view, WindowState& state)
{
    if (!view.ScanRunning())
        return;
    const BoardSurvey survey = SurveyBoards();
    const BoardMasks found = MasksOf(survey);
    ForgetBoardsGone(state, found);
    state.Updated.KeepThoseStillAt(found.OldMask | found.NewMask | found.CorruptMask, *state.Program.Backend);
    const BoardMasks masks = state.Updated.ListedAsNew(found);
    ShowNoticeIfChanged(view, state);
    if (SameMasks(masks, state))
        return;

    DeviceList list = DeviceListFor(masks);
    Describe(list.Buttons, survey, masks, *state.Program.Backend);
    view.RebuildDeviceButtons(list.Buttons);
    state.SelectedIndex = list.Selected;
    if (const auto tried = std::exchange(state.KeepSelectionOn, std::nullopt))
        state.SelectedIndex = PositionOf(list, *tried).value_or(list.Selected);
    const Status status = StatusFor(masks);
    view.SetDetectLabel(status.Label);
    BoldOnly(view, state.SelectedIndex);
    view.SetUpdateEnabled(state.SelectedIndex != -1);

    if (state.KeepBlurb) {
        state.KeepBlurb = false;
    } else {
        view.ShowText(status.Text);
        ShowLight(view, status.Light, status.LightName);
    }
    state.LastNewMask = masks.NewMask;
    state.LastOldMask = masks.OldMask;
    state.LastCorruptMask = masks.CorruptMask;
}

void SelectDeviceButton(WindowView& view, WindowState& state, std::size_t position)
{
    if (position < view.DeviceButtonCount())
        state.SelectedIndex = static_cast<std::int32_t>(position);
    for (std::size_t j = 0; j < view.DeviceButtonCount(); ++j)
        view.SetDeviceButtonBold(j, j == position);
    view.FocusUpdateButton();
}

void RunUpdateCommand(WindowView& view, WindowState& state)
{
    if (state.SelectedIndex == -1)
        return;
    {
        const ScanPause pause(view);
        const UpdaterTurn turn(state.Program.Lock);
        if (turn.Held()) {
            RunRoad(view, state);
        } else {
            view.ShowText(kAnotherUpdaterText);
            ShowLight(view, Light::Red, kFailedLightName);
            state.KeepSelectionOn = view.DeviceOfButton(static_cast<std::size_t>(state.SelectedIndex));
        }
        state.KeepBlurb = true;
        ForceRebuild(state);
    }
    std::this_thread::sleep_for(kPauseBeforeRescan);
    RunScanCycle(view, state);
    view.DiscardPendingInput();
}

} // namespace window
