// CTileLayoutUI: a grid of equal-width columns. Each row is as tall as its
// tallest cell; each child is centred in its cell. With an item size the
// column count follows the width; otherwise the "columns" attribute holds.
#pragma once

#include "UICommon.h"

#include "UIContainer.h"

namespace ProbeUI {

class CTileLayoutUI : public CContainerUI {
public:
    CTileLayoutUI();
    ~CTileLayoutUI() override;

    const char* GetClassName() const override;
    // "TileLayout": this layout; else the container's answer.
    void* GetInterface(const char* name) override;
    void SetPos(RECT rc) override;
    // "itemsize" (width,height) and "columns", then the container's.
    void SetAttribute(const char* name, const char* value) override;

    SIZE GetItemSize() const;
    void SetItemSize(SIZE size);
    int GetColumns() const;
    // Values below 1 are ignored.
    void SetColumns(int columns);

protected:
    SIZE m_itemSize;
    int m_columns;
};

}  // namespace ProbeUI
