import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { StudioContext, type Studio } from '../shell/context';
import { useStore } from '../shell/store';
import type { createOperations } from '../shell/studio';
import { WorkshopHost } from '../shell/workshops';

type Operations = ReturnType<typeof createOperations>;

/** The workshop on screen as the main window shows it: following the store's `workshop`. */
export function showWorkshops(ops: Operations): { host: HTMLDivElement; root: Root } {
  function Window() {
    const workshop = useStore(ops.store, (s) => s.workshop);
    return workshop ? <WorkshopHost workshop={workshop} /> : null;
  }
  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  act(() =>
    root.render(
      <StudioContext.Provider value={ops as unknown as Studio}>
        <Window />
      </StudioContext.Provider>,
    ),
  );
  return { host, root };
}

/** The output pane's lines as "kind: text". */
export const outputLog = (ops: Operations) => () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
