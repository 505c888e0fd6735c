import { buildRules } from '../core/buildRules';
import type { OperationContext } from '../editor/context';
import type { Documents } from '../editor/documents';
import type { ProjectModel } from '../project/model';
import { desktopBuildBackend, previewBuildBackend, type BuildBackend } from './backend';
import { Builder } from './builder';
import { Checker } from './checker';

/** Building, checking and running from the window: the operations the build controls and panels use. */
export function createBuildArea(ctx: OperationContext, documents: Documents, project: ProjectModel, backend?: BuildBackend) {
  const rules = buildRules(ctx.core);
  const chosen =
    backend ??
    (ctx.platform.kind === 'desktop'
      ? desktopBuildBackend(ctx.platform, ctx.files)
      : previewBuildBackend(rules, () => ctx.store.get().compilerOptions));
  const checker = new Checker(ctx, rules, project, chosen);
  const builder = new Builder(ctx, rules, documents, project, chosen, checker);
  builder.loadOptions();
  return { rules, checker, builder };
}

export type BuildArea = ReturnType<typeof createBuildArea>;
