// CUILifeToken and CUILifeWatch (see UILifeWatch.h). Out of line, apart from
// the handlers that use them, so the compiler does not inline the linking of
// a stack object into a longer-lived one and then warn about it.
#include "UICommon.h"

#include "UILifeWatch.h"

namespace ProbeUI {

namespace {

void (*g_idleHook)() = nullptr;

}  // namespace

CUILifeToken::~CUILifeToken() {
    for (CUILifeWatch* w = m_innermost; w != nullptr; w = w->m_outer) {
        w->m_dead = true;
        w->m_token = nullptr;
    }
    if (m_wakeWhenIdle)
        Wake();
}

void CUILifeToken::SetIdleHook(void (*hook)()) {
    g_idleHook = hook;
}

void CUILifeToken::Wake() {
    m_wakeWhenIdle = false;
    if (g_idleHook != nullptr)
        g_idleHook();
}

bool CUILifeToken::IsWatched() const {
    for (const CUILifeWatch* w = m_innermost; w != nullptr; w = w->m_outer) {
        if (!w->m_quiet)
            return true;
    }
    return false;
}

CUILifeWatch::CUILifeWatch(CUILifeToken* token, Use use)
    : m_token(token),
      m_outer(token != nullptr ? token->m_innermost : nullptr),
      m_dead(false),
      m_quiet(use == Quiet) {
    if (m_token != nullptr)
        m_token->m_innermost = this;
}

CUILifeWatch::~CUILifeWatch() {
    if (m_token == nullptr)
        return;
    // Stack objects end innermost first; the walk only guards the link.
    CUILifeWatch** link = &m_token->m_innermost;
    while (*link != nullptr && *link != this) link = &(*link)->m_outer;
    if (*link == this)
        *link = m_outer;
    if (m_token->m_wakeWhenIdle && !m_quiet && !m_token->IsWatched())
        m_token->Wake();
}

}  // namespace ProbeUI
