import type { Dispatch, ReactNode, SetStateAction } from 'react';

/**
 * The assets an export dialog can take into its include, each with a tick box: a note while
 * they load (`choices` null) and when there are none. `row` lays out one choice around its box.
 */
export function TickList<C extends { key: string; ticked: boolean }>({
  className,
  legend,
  loading,
  none,
  choices,
  setChoices,
  row,
}: {
  className: string;
  legend: ReactNode;
  loading: string;
  none: ReactNode;
  choices: C[] | null;
  setChoices: Dispatch<SetStateAction<C[] | null>>;
  row(choice: C, box: ReactNode): ReactNode;
}) {
  return (
    <fieldset className={className}>
      <legend>{legend}</legend>
      {choices === null ? (
        <p className="workshop-note">{loading}</p>
      ) : choices.length === 0 ? (
        <p className="workshop-note">{none}</p>
      ) : (
        choices.map((c, i) =>
          row(
            c,
            <input
              type="checkbox"
              checked={c.ticked}
              onChange={(e) => {
                const ticked = e.target.checked;
                setChoices((list) => list && list.map((x, j) => (j === i ? { ...x, ticked } : x)));
              }}
            />,
          ),
        )
      )}
    </fieldset>
  );
}
