// CDialUI: a needle (the fore image) turned by a value from 0 to 1000.
//
// The value maps to an angle from 1.01 (value 0) to 30.30 (value 1000),
// read as tenths of a radian. The needle is drawn into a fixed destination
// (left 50 past the dial's left edge, window rows 365 to 392) and turned
// about a pivot near the dial's bottom through a GDI world transform.
//
// Not every GDI turns blits with the world transform (Wine draws them
// unturned). The first paint probes the system once; where it cannot turn a
// blit, the dial draws the needle with its own small rotation layer: the
// image is drawn unturned into a bitmap and mapped pixel by pixel onto the
// target, so both paths put the same pixels in the same place.
#pragma once

#include "UICommon.h"

#include "UIControl.h"

namespace ProbeUI {

class CDialUI : public CControlUI {
public:
    CDialUI();
    ~CDialUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    void PaintStateImage(HDC hdc) override;

    virtual void SetForeImage(const char* image);
    const char* GetForeImage() const;
    // Values outside 0..1000 are taken as the nearest end.
    void SetValue(int value);
    float GetAngle() const;

    // Tests turn the system's rotation off (false) to run our own layer;
    // true lets the probe decide.
    static void UseSystemRotation(bool use);

private:
    float m_angle;
};

}  // namespace ProbeUI
