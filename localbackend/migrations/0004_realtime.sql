-- Change notifications for the realtime feed. The payload names the row only: the gateway reads
-- the row again as each subscriber, so row security decides who receives it.

create schema if not exists realtime;

create or replace function realtime.notify_change() returns trigger
    language plpgsql
as $$
begin
    perform pg_notify('zered_realtime', json_build_object(
        'schema', tg_table_schema,
        'table', tg_table_name,
        'type', tg_op,
        'id', new.id,
        'commit_timestamp', to_char(clock_timestamp() at time zone 'UTC',
                                    'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'))::text);
    return null;
end
$$;

create trigger realtime_changes after insert or update on public.permission_requests
    for each row execute function realtime.notify_change();

create trigger realtime_changes after insert or update on public.conversations
    for each row execute function realtime.notify_change();
