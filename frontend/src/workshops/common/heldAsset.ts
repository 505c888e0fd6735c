import { useEffect, useRef } from 'react';
import type { WorkshopOperations } from './operations';

/**
 * Tells the operations which asset file the workshop holds, so a rename in the Explorer moves
 * it (`setPath` gets the new path) and a deletion closes the workshop with `deletedMessage`.
 */
export function useHeldAsset(ops: WorkshopOperations, path: string | null, setPath: (path: string) => void, deletedMessage: string): void {
  const setter = useRef(setPath);
  setter.current = setPath;
  useEffect(() => {
    if (!path) return;
    return ops.holdAsset({ path, moved: (to) => setter.current(to), deletedMessage });
  }, [ops, path, deletedMessage]);
}
