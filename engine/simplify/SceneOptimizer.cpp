// The scene optimizer's set-up, its progress and notice channel (the callback, or the
// progress dialog and the information box), the settings it fans out to every optimizable
// object, the counts it sums, and the locking that lets the objects rebuild once. The
// reduction and the multiresolution scene are in SceneOptimizerRun.cpp.
#include "engine/simplify/SceneOptimizer.h"

#include <algorithm>
#include <vector>

#include "3d/scene/Scene.h"
#include "3d/scene/SceneNode.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/SceneObjectWalk.h"
#include "engine/simplify/ZentrimEngine.h"
#include "platform/core/Module.h"
#include "platform/core/UserPrompt.h"

namespace {

// A request of the dialog hook that stands in for one of the optimizer's windows.
int askWindow(const char16_t* dialog, const CString& text = CString(), std::vector<UINT> values = {},
              const CString& caption = CString()) {
    // IDOK goes along as the answer for the case that nobody decides. Only SetPos reads the
    // result, so a cancel is seen there when a hook answers IDCANCEL and in no other case.
    DIALOG_REQUEST request;
    request.dialog = dialog;
    request.caption = caption;
    request.text = text;
    request.values = std::move(values);
    return AskDialog(request, IDOK);
}

// Each call starts a fresh walk at the scene's first node. A null scene gives an empty walk, so
// before SetScene the sums below come out as 0 and the settings change nothing.
CSceneObjectWalk optimizableObjects(const C3DScene* scene) { return CSceneObjectWalk(scene, RUNTIME_CLASS(C3DExtObject)); }

// The first optimizable object, null when there is none.
const C3DExtObject* firstObject(const C3DScene* scene) {
    CSceneObjectWalk walk = optimizableObjects(scene);
    C3DSceneNode* node = nullptr;
    return walk.NextAs<C3DExtObject>(node);
}

// The first object's value that is not -1, 0 when none.
template <typename T, typename GET>
T firstSetValue(const C3DScene* scene, GET get) {
    // The value -1 stands for "not set" and is skipped; any other value, 0 included, ends the
    // search. Objects answering -1, 0.25 and 0.5 give 0.25. The comparison is exact, which works
    // for float too because -1 has an exact float form.
    CSceneObjectWalk walk = optimizableObjects(scene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) {
        const T value = get(*object);
        if (value != T(-1)) return value;
    }
    return T(0);
}

}  // namespace

// ================================================================ windows

void CSceneOptimizer::ProgressWindow::Create(COptimizerWnd*) {
    // A second call while the dialog is up changes nothing: the range and a Cancel press not yet
    // polled are kept.
    if (m_created) return;
    m_created = 1;
    // A press left over from the dialog's previous use must not stop the new run at its first
    // poll.
    m_cancelPressed = 0;
    m_min = 0;
    m_max = 100;
    // No position yields -1 percent, so the first SetPos reaches the window even when it stands at
    // 0 percent.
    m_shownPercent = -1;
    askWindow(u"ProgressDlg.Create", CString(), {}, CString(AfxGetAppName() ? AfxGetAppName() : u""));
}

void CSceneOptimizer::ProgressWindow::Destroy() {
    // Sends nothing unless the dialog is up, which lets the destructor call it without asking.
    if (!m_created) return;
    m_created = 0;
    askWindow(u"ProgressDlg.Destroy");
}

void CSceneOptimizer::ProgressWindow::SetStatus(const CString& status) {
    if (m_created) askWindow(u"ProgressDlg.SetStatus", status);
}

void CSceneOptimizer::ProgressWindow::SetRange(UINT minimum, UINT maximum) {
    if (!m_created) return;
    m_min = minimum;
    m_max = maximum;
    // The same percent means another position in the new range, so the next SetPos has to be sent
    // whatever the bar showed before.
    m_shownPercent = -1;
    askWindow(u"ProgressDlg.SetRange", CString(), {minimum, maximum});
}

void CSceneOptimizer::ProgressWindow::SetPos(UINT pos) {
    if (!m_created) return;
    // The bar moves by whole percents: only those positions reach the window, so that the
    // contraction loop's report after every contraction stays cheap.
    const unsigned long long span = m_max > m_min ? m_max - m_min : 1;
    // A position below the minimum counts as 0 instead of wrapping around in unsigned arithmetic.
    // The 64-bit type keeps done * 100 from overflowing, which 32 bits would do from 42,949,673
    // steps on. With the range 0 to 2000, position 39 gives 3900 / 2000 = 1 percent and position
    // 40 gives 2, so the window hears of 40 but not of 39 if 1 percent was already shown. An empty
    // or reversed range has a span of 1, so one step past the minimum already shows 100.
    const unsigned long long done = pos > m_min ? pos - m_min : 0;
    const int percent = int(std::min<unsigned long long>(done * 100 / span, 100));
    if (percent == m_shownPercent) return;
    m_shownPercent = percent;
    // The press is held until it is polled: a later position answered with IDOK does not take it
    // back.
    if (askWindow(u"ProgressDlg.SetPos", CString(), {pos, m_min, m_max}) == IDCANCEL) m_cancelPressed = 1;
}

int CSceneOptimizer::ProgressWindow::CheckCancelButton() {
    // Reading clears the press, so one press answers one poll. A caller that polls must act on the
    // answer at once or keep it.
    const int pressed = m_cancelPressed;
    m_cancelPressed = 0;
    return pressed;
}

void CSceneOptimizer::InformationBox::Show(const CString& text) {
    // Sent each time, even with the box already up, so a new notice replaces the text without a
    // Hide in between.
    m_shown = 1;
    askWindow(u"InfoBox.Show", text);
}

void CSceneOptimizer::InformationBox::Hide() {
    if (!m_shown) return;
    m_shown = 0;
    askWindow(u"InfoBox.Hide");
}

// ================================================================ set-up

CSceneOptimizer::CSceneOptimizer() = default;

CSceneOptimizer::~CSceneOptimizer() {
    delete m_pMultiresolutionScene;
    // The scene is deleted only once SetScene has replaced one; a scene that was the only one
    // given stays with its caller.
    if (m_newScene) delete m_pScene;
    m_progressDialog.Destroy();
    m_infoBox.Hide();
}

void CSceneOptimizer::SetScene(C3DScene& scene) {
    // Binding the same scene again only wires its objects again.
    if (m_pScene && m_pScene != &scene) {
        // From here on the destructor deletes the current scene as well. Both the scene replaced
        // here and the one handed in must therefore come from new, and the caller must not use the
        // replaced one afterwards.
        m_newScene = 1;
        delete m_pScene;
    }
    m_pScene = &scene;
    // Runs for a scene that is already bound too, so objects added to it since then get their
    // optimizer and node by another SetScene call.
    CSceneObjectWalk walk = optimizableObjects(m_pScene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) object->SetOptimizer(*this, node);
}

void CSceneOptimizer::SetProgressCallback(ZentrimProgressCallback callback, void* data) {
    m_callback = callback;
    // Kept as a bare pointer: what it points at must live as long as the callback is installed.
    m_callbackData = data;
}

int CSceneOptimizer::CanOptimizeNode(const C3DSceneNode* node) const {
    // The test reads as (node && hidden) ? 0 : 1, so a null node gives 1.
    return node && node->IsFlagSet(SCENE_NODE_HIDDEN) ? 0 : 1;
}

// ================================================================ progress

void CSceneOptimizer::SetProgressStatus(_ZentrimProgress what, const CString& status) {
    // The record is filled before the call because the callback reads the text from it. It is
    // filled in window mode too, so GetProgressInfo gives the latest values either way.
    m_progress.status = status;
    if (m_callback)
        call(what);
    else
        m_progressDialog.SetStatus(status);
}

void CSceneOptimizer::SetProgressRange(UINT minimum, UINT maximum) {
    m_progress.rangeMin = minimum;
    m_progress.rangeMax = maximum;
    if (m_callback)
        call(ZENTRIM_PROGRESS_RANGE);
    else
        m_progressDialog.SetRange(minimum, maximum);
}

void CSceneOptimizer::SetProgressPos(UINT pos) {
    m_progress.pos = pos;
    if (m_callback) {
        call(ZENTRIM_PROGRESS_POSITION);
        // Cleared after the call, so that exactly one position report still carries the mark of a
        // new object.
        m_progress.newObject = 0;
    } else {
        m_progressDialog.SetPos(pos);
    }
}

int CSceneOptimizer::CheckCancelButton() {
    // The callback's answer is passed on as it is. Unlike the dialog's press, nothing is
    // remembered here between two polls.
    if (m_callback) return call(ZENTRIM_PROGRESS_CHECK_CANCEL);
    return m_progressDialog.CheckCancelButton();
}

// ================================================================ notices

void CSceneOptimizer::ShowInformation(_ZentrimProgress what, UINT textID) {
    // The test stands before both channels, so a locked optimizer also leaves the record's status
    // text alone.
    if (m_lockCount > 0) return;
    if (m_callback) {
        // There is no box to take down in callback mode, so kNoText makes no call.
        if (textID != kNoText) {
            m_progress.status = LoadEngineString(textID);
            call(what);
        }
        return;
    }
    if (textID == kNoText)
        m_infoBox.Hide();
    else
        m_infoBox.Show(LoadEngineString(textID));
}

void CSceneOptimizer::endNotice() {
    // Not held back by the lock. A notice put up before locking therefore goes away with the first
    // setting applied under the lock.
    if (!m_callback) m_infoBox.Hide();
}

// ================================================================ settings

template <typename APPLY>
int CSceneOptimizer::applySetting(_ZentrimProgress what, UINT textID, C3DExtObject* only, APPLY apply) {
    ShowInformation(what, textID);
    int changed = 0;
    if (only) {
        // The object is taken as given, without checking that it belongs to the bound scene.
        changed = apply(*only) ? 1 : 0;
    } else {
        CSceneObjectWalk walk = optimizableObjects(m_pScene);
        C3DSceneNode* node = nullptr;
        // The walk goes on after a change, since every object must receive the setting. Answers of
        // 0, 1 and 0 from three objects give 1.
        while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node))
            if (apply(*object)) changed = 1;
    }
    endNotice();
    return changed;
}

int CSceneOptimizer::SetOptimizeMode(int mode, int keepEndpointsOnlyWithTextures) {
    // The lambdas of these setters capture by reference, which holds because applySetting runs
    // them before it returns and keeps none of them.
    return applySetting(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing, nullptr, [&](C3DExtObject& o) {
        return o.SetOptimizeMode(mode, keepEndpointsOnlyWithTextures);
    });
}

int CSceneOptimizer::SetOptimizeMode(C3DExtObject* object, OptimizerNewState how, _OPTIMIZE_MODE bit, int on) {
    return applySetting(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing, object,
                        [&](C3DExtObject& o) { return o.SetOptimizeMode(how, bit, on); });
}

int CSceneOptimizer::SetConstraintRatio(float maximumCost) {
    return applySetting(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing, nullptr,
                        [&](C3DExtObject& o) { return o.SetConstraintRatio(maximumCost); });
}

int CSceneOptimizer::SetSymetryTolerance(float tolerance) {
    return applySetting(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing, nullptr,
                        [&](C3DExtObject& o) { return o.SetSymetryTolerance(tolerance); });
}

int CSceneOptimizer::SetUVWTolerance(float tolerance) {
    return applySetting(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing, nullptr,
                        [&](C3DExtObject& o) { return o.SetUVWTolerance(tolerance); });
}

int CSceneOptimizer::SetVCTolerance(int tolerance) {
    return applySetting(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing, nullptr,
                        [&](C3DExtObject& o) { return o.SetVCTolerance(tolerance); });
}

int CSceneOptimizer::SetNormalThreshold(float radians) {
    return applySetting(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing, nullptr,
                        [&](C3DExtObject& o) { return o.SetNormalThreshold(radians); });
}

int CSceneOptimizer::SelectMaterial(C3DExtObject* object, unsigned int material, int select) {
    return applySetting(ZENTRIM_PROGRESS_MATERIALS, kTextMaterials, object,
                        [&](C3DExtObject& o) { return o.SelectMaterial(material, select); });
}

// ================================================================ statistics

namespace {

template <typename GET>
UINT sumOverObjects(const C3DScene* scene, GET get) {
    // Objects under hidden nodes are summed too, although GetObjectToOptimize leaves them out.
    UINT sum = 0;
    CSceneObjectWalk walk = optimizableObjects(scene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) sum += get(*object);
    return sum;
}

template <typename TEST>
int anyObject(const C3DScene* scene, TEST test) {
    // Stops at the first object that passes, so the test must be a plain question and not
    // something that has to run on every object.
    CSceneObjectWalk walk = optimizableObjects(scene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node))
        if (test(*object)) return 1;
    return 0;
}

}  // namespace

UINT CSceneOptimizer::GetInitialRemovableFacesNumber() const {
    return sumOverObjects(m_pScene, [](const C3DExtObject& o) { return o.GetInitialRemovableFacesNumber(); });
}

UINT CSceneOptimizer::GetRemovableFacesNumber() const {
    return sumOverObjects(m_pScene, [](const C3DExtObject& o) { return o.GetRemovableFacesNumber(); });
}

UINT CSceneOptimizer::GetInitialRemovablePointsNumber() const {
    return sumOverObjects(m_pScene, [](const C3DExtObject& o) { return o.GetInitialRemovablePointsNumber(); });
}

UINT CSceneOptimizer::GetRemovedPointsNumber() const {
    return sumOverObjects(m_pScene, [](const C3DExtObject& o) { return o.GetRemovedPointsNumber(); });
}

UINT CSceneOptimizer::GetSymetricPairsNumber() const {
    return sumOverObjects(m_pScene, [](C3DExtObject& o) { return o.GetSymetricPairsNumber(); });
}

UINT CSceneOptimizer::GetInitialRemovableElementNumber() const {
    // One object with the point target is enough to count the whole scene in points, because the
    // scene mode is the OR of all objects. GetRemovedElementNumber makes the same test; the two
    // must agree, or a removed share would mix points with faces.
    return (GetSceneOptimizeMode() & OPTIMIZE_POINT_TARGET) ? GetInitialRemovablePointsNumber()
                                                            : GetInitialRemovableFacesNumber();
}

UINT CSceneOptimizer::GetRemovedElementNumber() const {
    return (GetSceneOptimizeMode() & OPTIMIZE_POINT_TARGET) ? GetRemovedPointsNumber() : GetRemovedFacesNumber();
}

int CSceneOptimizer::GetObjectToOptimize() const {
    int count = 0;
    CSceneObjectWalk walk = optimizableObjects(m_pScene);
    C3DSceneNode* node = nullptr;
    while (walk.NextAs<C3DExtObject>(node))
        if (!node->IsFlagSet(SCENE_NODE_HIDDEN)) ++count;
    return count;
}

UINT CSceneOptimizer::GetSceneOptimizeMode() const {
    UINT mode = 0;
    CSceneObjectWalk walk = optimizableObjects(m_pScene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) mode |= object->GetOptimizeMode();
    // Mode words 0x13 and 0x21 give 0x33 and, without the low four bits, 0x30. A bit set here says
    // that at least one object has it, not that all do.
    return mode & ~0xFu;
}

float CSceneOptimizer::GetSymetryTolerance() const {
    const C3DExtObject* first = firstObject(m_pScene);
    return first ? first->GetSymetryTolerance() : 0.0f;
}

float CSceneOptimizer::GetConstraintRatio() const {
    const C3DExtObject* first = firstObject(m_pScene);
    // The first object answers even if its value is -1; there is no search for a set value as in
    // GetUVWTolerance.
    return first ? first->GetConstraintRatio() : C3DExtObject::kNoMaximumCost;
}

float CSceneOptimizer::GetUVWTolerance() const {
    return firstSetValue<float>(m_pScene, [](const C3DExtObject& o) { return o.GetUVWTolerance(); });
}

int CSceneOptimizer::GetVCTolerance() const {
    return firstSetValue<int>(m_pScene, [](const C3DExtObject& o) { return o.GetVCTolerance(); });
}

float CSceneOptimizer::GetNormalThreshold() const {
    return firstSetValue<float>(m_pScene, [](const C3DExtObject& o) { return o.GetNormalThreshold(); });
}

int CSceneOptimizer::ContainUVWInfo() const {
    return anyObject(m_pScene, [](const C3DExtObject& o) { return o.ContainUVWInfo(); });
}

int CSceneOptimizer::ContainVCInfo() const {
    return anyObject(m_pScene, [](const C3DExtObject& o) { return o.ContainVCInfo(); });
}

int CSceneOptimizer::ContainNormalInfo() const {
    return anyObject(m_pScene, [](const C3DExtObject& o) { return o.ContainNormalInfo(); });
}

// ================================================================ locking and display

void CSceneOptimizer::LockInitialization() {
    // Each lock, nested ones included, is also passed to each object, and each counted unlock
    // likewise, so the calls an object gets stay paired. That holds only while the scene keeps the
    // same objects between a lock and its unlock.
    ++m_lockCount;
    CSceneObjectWalk walk = optimizableObjects(m_pScene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) object->LockInitialization();
}

void CSceneOptimizer::UnlockInitialization() {
    // An unlock without a lock would leave every object unable to lock again.
    if (m_lockCount == 0) return;
    // The count drops before the notice because ShowInformation is silent while it is above 0.
    // After two locks, the first unlock goes from 2 to 1 without a notice; the second reaches 0,
    // shows it, and then lets the objects rebuild.
    if (--m_lockCount == 0) ShowInformation(ZENTRIM_PROGRESS_INITIALIZING, kTextInitializing);
    CSceneObjectWalk walk = optimizableObjects(m_pScene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) object->UnlockInitialization();
    // Stands after the walk so that the notice stays up while the objects rebuild.
    endNotice();
}

void CSceneOptimizer::ModifyScene(_ModifySceneMode mode) {
    CSceneObjectWalk walk = optimizableObjects(m_pScene);
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) {
        // The modes are compared as whole values, not tested as bits: a combination such as 3
        // matches none of them and leaves the objects untouched.
        if (mode == MODIFY_SCENE_BEGIN) object->BeginModifyInitialObject();
        if (mode == MODIFY_SCENE_END) object->EndModifyInitialObject(0);
        if (mode == MODIFY_SCENE_END_AND_KEEP) object->EndModifyInitialObject(1);
    }
}
