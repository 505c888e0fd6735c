import { buildRules, type Diagnostic } from '../core/buildRules';
import type { OperationContext } from '../editor/context';
import type { Documents } from '../editor/documents';
import type { ProjectModel } from '../project/model';
import { desktopBuildBackend, previewBuildBackend, type BuildBackend } from './backend';
import { Builder } from './builder';
import { Checker, type LiveOffload } from './checker';
import { STALE } from '../language/client';
import { languageClient } from '../language/worker';

/** Building, checking and running from the window: the operations the build controls and panels use. */
export function createBuildArea(ctx: OperationContext, documents: Documents, project: ProjectModel, backend?: BuildBackend) {
  const rules = buildRules(ctx.core);
  const chosen =
    backend ??
    (ctx.platform.kind === 'desktop'
      ? desktopBuildBackend(ctx.platform, ctx.files)
      : previewBuildBackend(rules, () => ctx.store.get().compilerOptions));
  const checker = new Checker(ctx, rules, project, chosen, undefined, typeof Worker === 'undefined' ? null : offloadToWorker);
  const builder = new Builder(ctx, rules, documents, project, chosen, checker);
  builder.loadOptions();
  forgetArtifactOnMoves(ctx);
  return { rules, checker, builder };
}

/** The language worker has core loaded already; each document keeps only its newest request. */
const offloadToWorker: LiveOffload = async (documentId, text, filePath) => {
  const answer = await languageClient().call<Diagnostic[]>(`live:${documentId}`, 'liveProblems', { text, filePath, blankComments: true });
  return answer === STALE ? null : answer;
};

export type BuildArea = ReturnType<typeof createBuildArea>;

/**
 * Build and run falls back to the last build's product only while the user stays where it was
 * built: another active document, another list of documents or another project forgets it.
 */
function forgetArtifactOnMoves(ctx: OperationContext): void {
  const { store } = ctx;
  const where = () => {
    const s = store.get();
    return `${s.project.manifestPath ?? ''}\n${s.activeDocumentId ?? ''}\n${s.documents.map((d) => d.id).join('\n')}`;
  };
  let last = where();
  store.subscribe(() => {
    const now = where();
    if (now === last) return;
    last = now;
    if (store.get().lastArtifact !== null) store.set({ lastArtifact: null });
  });
}
